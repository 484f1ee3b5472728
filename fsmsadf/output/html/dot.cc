// HtmlOutput: the drawings. Each is a DOT text in which every node id,
// label and link is a quoted DOT string, so no name can end a string or add
// an attribute, and whose graph name (the name of its image map) is built
// by dotGraphNamePart. Node ids carry the kind of their component, so an
// actor and a tile of one name stay two nodes.
//
// dot runs once per picture from an argument vector (no shell), reading
// the DOT text from and writing the map into a private directory made by
// mkdtemp, which is removed afterwards; the picture goes straight into the
// output directory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "base/exception/exception.h"
#include "base/log/log.h"
#include "fsmsadf/output/html/escape.h"
#include "fsmsadf/output/html/html.h"

extern char **environ;

namespace FSMSADF
{

namespace
{
// A fresh directory that only this user can enter, removed with the files
// named in it when the object goes.
class PrivateDirectory
{
public:
    PrivateDirectory()
    {
        const char *base = std::getenv("TMPDIR");
        CString pattern = CString(base && *base ? base : "/tmp") + "/ryvoXXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            path = buf.data();
        else
            error = std::strerror(errno);
    }
    ~PrivateDirectory()
    {
        if (path.empty())
            return;
        for (const CString &f : files)
            std::remove(f.c_str());
        rmdir(path.c_str());
    }
    PrivateDirectory(const PrivateDirectory &) = delete;
    PrivateDirectory &operator=(const PrivateDirectory &) = delete;

    bool exists() const { return !path.empty(); }
    const CString &getError() const { return error; }
    CString file(const CString &name)
    {
        files.push_back(path + "/" + name);
        return files.back();
    }

private:
    CString path;
    CString error;
    std::vector<CString> files;
};

// Runs the program with the arguments, found on the search path, with
// standard input and output on /dev/null; the exit status, or -1 with the
// reason in `error` when it could not be started or did not exit.
int runProgram(const std::vector<CString> &args, CString &error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const CString &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    const int spawnError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0)
    {
        error = "cannot run " + args[0] + " (" + CString(std::strerror(spawnError)) + ")";
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            error = "lost " + args[0] + " (" + CString(std::strerror(errno)) + ")";
            return -1;
        }
    }
    if (!WIFEXITED(status))
    {
        error = args[0] + " ended by signal " + CString(WTERMSIG(status));
        return -1;
    }
    if (WEXITSTATUS(status) != 0)
        error = args[0] + " failed with exit status " + CString(WEXITSTATUS(status));
    return WEXITSTATUS(status);
}

CString actorNode(const Actor *a)
{
    return dotString("actor:" + a->getName());
}

CString tileNode(const Tile *t)
{
    return dotString("tile:" + t->getName());
}

CString stateNode(const FSMstate *s)
{
    return dotString("state:" + s->getName());
}

const char *const sizeLine = "    size=\"7,10\";\n";
} // namespace

CString scenarioGraphDrawingName(const Scenario *s)
{
    return "scenario_graph_" + dotGraphNamePart(s->getName());
}

CString platformGraphDrawingName(const PlatformGraph *pg)
{
    return "platform_graph_" + dotGraphNamePart(pg->getName());
}

CString platformBindingDrawingName(const Scenario *s, const PlatformBinding *b)
{
    return "platform_binding_" + dotGraphNamePart(s->getName()) + "_" + dotGraphNamePart(b->getName());
}

bool HtmlOutput::runDot(const CString &dotText, const CString &picture, CString &map)
{
    const CString target = outputDirectory + "/" + picture;
    auto fail = [&](const CString &why) {
        logWarning("Picture '" + target + "' and its image map are missing: " + why + ".", 0, std::cerr);
        return false;
    };

    PrivateDirectory dir;
    if (!dir.exists())
        return fail("no temporary directory (" + dir.getError() + ")");
    const CString dotFile = dir.file("drawing.dot");
    const CString mapFile = dir.file("drawing.map");
    {
        std::ofstream out(dotFile.c_str(), std::ios::out | std::ios::trunc);
        out << dotText;
        out.close();
        if (out.fail())
            return fail("cannot write '" + dotFile + "'");
    }

    CString error;
    if (runProgram({"dot", "-Tpng", "-o" + target, "-Tcmapx", "-o" + mapFile, dotFile}, error) != 0)
        return fail(error);

    std::ifstream in(mapFile.c_str());
    if (!in.is_open())
        return fail("dot wrote no image map");
    CString text(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    if (in.bad())
        return fail("cannot read the image map");
    map = text;
    return true;
}

CString HtmlOutput::scenarioGraphDot(const Scenario *s, const ScenarioGraph *sg) const
{
    CString text = "digraph " + dotString(scenarioGraphDrawingName(s)) + " {\n" + sizeLine;
    for (const auto &a : sg->getActors())
        text += "    " + actorNode(a.get()) + " [ label=" + dotString(a->getName()) +
                ", href=" + dotString(getActorRef(s, a.get(), false)) + " ];\n";
    for (const auto &c : sg->getChannels())
    {
        if (!c->getSrcActor() || !c->getDstActor())
            continue;
        text += "    " + actorNode(c->getSrcActor()) + " -> " + actorNode(c->getDstActor()) +
                " [ label=" + dotString(c->getName() + "(" + CString(c->getInitialTokens()) + ")") +
                " href=" + dotString(getChannelRef(s, c.get(), false)) + " ];\n";
    }
    return text + "}\n";
}

CString HtmlOutput::fsmDot(const FSM *fsm) const
{
    CString text = CString("digraph fsm {\n") + sizeLine;
    for (const auto &state : fsm->getStates())
    {
        const Scenario *s = state->getScenario();
        text += "    " + stateNode(state.get()) + " [ label=" +
                dotString(state->getName() + "(" + (s ? s->getName() : CString()) + ")");
        if (s)
            text += ", href=" + dotString(getScenarioRef(s, false));
        text += CString("  shape=") +
                (state.get() == fsm->getInitialState() ? "\"doublecircle\"" : "\"circle\"") + " ];\n";
    }
    for (const auto &state : fsm->getStates())
        for (const auto &t : state->getTransitions())
            if (t->getDestination())
                text += "    " + stateNode(state.get()) + " -> " + stateNode(t->getDestination()) +
                        " [ label=" + dotString(t->getName()) + " ];\n";
    return text + "}\n";
}

CString HtmlOutput::platformGraphDot(const PlatformGraph *pg) const
{
    CString text = "digraph " + dotString(platformGraphDrawingName(pg)) + " {\n" + sizeLine;
    for (const auto &t : pg->getTiles())
        text += "    " + tileNode(t.get()) + " [ label=" + dotString(t->getName()) +
                ", href=" + dotString(getTileRef(t.get(), false)) + "  shape=\"box\" ];\n";
    for (const auto &c : pg->getConnections())
    {
        const NetworkInterface *src = c->getSrcNetworkInterface();
        const NetworkInterface *dst = c->getDstNetworkInterface();
        if (!src || !dst)
            continue;
        text += "    " + tileNode(src->getTile()) + " -> " + tileNode(dst->getTile()) +
                " [ label=" + dotString(c->getName()) + " href=" + dotString(getConnectionRef(c.get(), false)) +
                " ];\n";
    }
    return text + "}\n";
}

CString HtmlOutput::platformBindingDot(Scenario *s, const PlatformBinding *b) const
{
    const ScenarioGraph *sg = s->getScenarioGraph();
    // The node and edge lines of the scenario graph and of the platform
    // graph, between their own first two lines and their last one.
    auto body = [](const CString &text) {
        const size_t first = text.find('\n', text.find('\n') + 1) + 1;
        return text.substr(first, text.size() - first - 2);
    };
    CString text = "digraph " + dotString(platformBindingDrawingName(s, b)) + " {\n" + sizeLine;
    if (sg)
        text += body(scenarioGraphDot(s, sg));
    text += body(platformGraphDot(b->getPlatformGraph()));
    if (sg)
        for (const auto &tb : b->getTileBindings())
            for (const auto &pb : tb->getProcessorBindings())
                for (const auto &a : sg->getActors())
                    if (pb->hasActor(s, a.get()))
                        text += "    " + actorNode(a.get()) + " -> " + tileNode(tb->getTile()) +
                                " [ style=\"dashed\" ];\n";
    return text + "}\n";
}

void HtmlOutput::drawScenarioGraph(const Scenario *s, const ScenarioGraph *sg, const CString &picture, CString &map)
{
    runDot(scenarioGraphDot(s, sg), picture, map);
}

void HtmlOutput::drawFSM(const FSM *fsm, const CString &picture, CString &map)
{
    runDot(fsmDot(fsm), picture, map);
}

void HtmlOutput::drawPlatformGraph(const PlatformGraph *pg, const CString &picture, CString &map)
{
    runDot(platformGraphDot(pg), picture, map);
}

void HtmlOutput::drawPlatformBinding(Scenario *s, const PlatformBinding *b, const CString &picture, CString &map)
{
    runDot(platformBindingDot(s, b), picture, map);
}

void HtmlOutput::writePicture(std::ostream &out, const CString &picture, const CString &graphName)
{
    out << "<p class='center'><img src='" << urlEncode(picture) << "' usemap='#" << graphName << "'/></p>\n";
}

void HtmlOutput::writeMap(std::ostream &out, const CString &map)
{
    out << asciiMarkup(map) << "\n";
}

} // namespace FSMSADF
