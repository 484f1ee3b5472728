// Option reader, settings-file reader and output stream of a run.
#include "tools/settings.h"

#include <sys/stat.h>

#include <iostream>
#include <vector>

#include "base/exception/exception.h"
#include "base/xml/xml.h"

// Collects everything a run needs before the first flow starts. initialize guards the standard
// descriptors, reads the options, then the settings file, and prepares the output last, because
// the output check compares against input names that only the settings file supplies. The results
// land in one global object that the driver reads later. A bad option only sets a flag and leads
// to the usage text, while a bad document throws CException.
Settings globalSettings("fsmsadf", "flow");

// Platform type 2 stands for no choice made: loadSettingsFile sets only 0 or 1, and createFlow
// throws for any other value, so settings without a platformType element fail when the first flow
// is created.
Settings::Settings(const CString &module, const CString &settingsType)
    : module(module), settingsType(settingsType), optionError(false), settingsFile("ryvo.opt"),
      step(false), html(false), maxNrBindingsTileBindingAlgo(1), platformType(2)
{
}

void Settings::init(int argc, char **argv)
{
    CStrings args;
    for (int i = 1; i < argc; i++)
        args.push_back(CString(argv[i]));
    parseCommandLine(args);
    // After an option error the settings file is not read; initialize prints the usage instead.
    if (!optionError)
        loadSettingsFile();
}

// A repeated option keeps its last value. An unknown word sets the error flag but the scan goes
// on. For example, "--output --step" names the output file "--step" and leaves step mode off.
void Settings::parseCommandLine(const CStrings &args)
{
    for (auto it = args.begin(); it != args.end();)
    {
        const CString word = *it++;
        if (word == "--settings" || word == "--output")
        {
            // The next word is the value, whatever it looks like.
            if (it == args.end())
            {
                optionError = true;
                break;
            }
            (word == "--settings" ? settingsFile : outputFile) = *it++;
        }
        else if (word == "--step")
            step = true;
        else if (word == "--html")
            html = true;
        else
            optionError = true;
    }
}

void Settings::loadSettingsFile()
{
    CXmlNodePtr root;
    CXmlDocumentPtr doc = loadModuleDocument(settingsFile, module, root);

    CXmlNodePtr settings;
    // The first element of the wanted type wins; later ones of the same type are ignored.
    for (CXmlNodePtr s(CGetChildNode(root.get(), "settings")); s; s.reset(CNextNode(s.get(), "settings")))
    {
        if (CGetAttribute(s.get(), "type") == settingsType)
        {
            // The handle is moved out of the loop variable, so the loop must end here: its step
            // would use that variable again.
            settings = std::move(s);
            break;
        }
    }
    if (!settings)
        throw CException("File '" + settingsFile + "' contains no settings " + "of type '" +
                         settingsType + "'.");

    // Read after the options, so a name given here replaces one from --output.
    if (CXmlNodePtr output{CGetChildNode(settings.get(), "output")})
        outputFile = CGetAttribute(output.get(), "file");

    if (CXmlNodePtr platform{CGetChildNode(settings.get(), "platformType")})
    {
        if (!CHasAttribute(platform.get(), "type"))
            throw CException("Missing type attribute on platformType.");
        CString type = CGetAttribute(platform.get(), "type");
        if (type == "Virtual")
            platformType = 0;
        else if (type == "Varnel")
            platformType = 1;
        else
            throw CException("Platform type '" + type + "'is not supported.");
    }

    if (CXmlNodePtr maxNr{CGetChildNode(settings.get(), "maxNrBindingsTileBindingAlgo")})
    {
        if (!CHasAttribute(maxNr.get(), "n"))
            throw CException("Missing attribute on maxNrBindingsTileBindingAlgo.");
        maxNrBindingsTileBindingAlgo = (unsigned int)CGetAttribute(maxNr.get(), "n");
    }

    CXmlNodePtr arch(CGetChildNode(settings.get(), "architectureGraph"));
    if (!arch)
        throw CException("File '" + settingsFile + "' contains no architectureGraph.");
    architectureGraphFile = CGetAttribute(arch.get(), "file");

    CXmlNodePtr app(CGetChildNode(settings.get(), "applicationGraph"));
    if (!app)
        throw CException("File '" + settingsFile + "' contains no applicationGraph.");
    // The order in the file is the order of the runs, and resource usage is handed on along it.
    // With several applications the output name becomes a suffix: a.xml with output out.xml gives
    // a.xml_out.xml.
    for (; app; app.reset(CNextNode(app.get(), "applicationGraph")))
        applicationGraphFiles.push_back(CGetAttribute(app.get(), "file"));
}

CXmlDocumentPtr loadModuleDocument(const CString &file, const CString &module, CXmlNodePtr &root)
{
    CXmlDocumentPtr doc(CLoadDocument(file));
    if (!doc)
    {
        // The parser's or the file system's reason on a line of its own.
        const CString reason = CLastLoadError();
        throw CException("Failed opening '" + file + "'." + (reason.empty() ? CString() : "\n" + reason));
    }
    root.reset(CGetRootNode(doc.get()));
    if (!root || !root->isValid())
        throw CException("Failed opening '" + file + "'.");
    if (CGetAttribute(root.get(), "type") != module)
        throw CException("Root element in file '" + file + "' is not of type '" + module + "'.");
    return doc;
}

namespace
{
// Compares device and inode, so another spelling of the path or a link to the same file still
// matches. A path that cannot be examined, such as an output not yet created, matches nothing.
bool sameFile(const CString &a, const CString &b)
{
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
} // namespace

void checkOutputIsNoInput(const Settings &settings, const CString &output)
{
    std::vector<CString> inputs{settings.settingsFile, settings.architectureGraphFile};
    inputs.insert(inputs.end(), settings.applicationGraphFiles.begin(),
                  settings.applicationGraphFiles.end());
    for (const CString &input : inputs)
        if (!input.empty() && sameFile(output, input))
            throw CException("Output file '" + output + "' is the input document '" + input +
                             "'.");
}

void Settings::openOutputStream()
{
    // Dropping an earlier uncommitted output removes its temporary file.
    output.reset();
    if (outputFile.empty())
    {
        if (standardOutputClosed)
            throw CException("Standard output is closed and no output file is named.");
        // A null output means standard output to getOutputStream and commitOutput.
        return;
    }
    checkOutputIsNoInput(*this, outputFile);
    output = std::make_unique<OutputFile>(outputFile);
}

std::ostream &Settings::getOutputStream()
{
    return output ? output->stream() : std::cout;
}

// Commit closes the file's buffer, so it may run once per output. processInputs commits early only
// where it then throws, which keeps main from committing again.
void Settings::commitOutput()
{
    if (output)
        output->commit();
}

std::ostream &printUsage(std::ostream &out)
{
    out << "Ryvo ryvoflow-fsmsadf (version 1.0)" << std::endl;
    out << std::endl;
    out << "Usage: " << "ryvoflow-fsmsadf" << " [--settings <file> --output <file>"
        << " --step]" << std::endl;
    out << "   --settings <file>  settings for algorithms (default: ryvo.opt)" << std::endl;
    out << "   --output <file>    output file (default:stdout)" << std::endl;
    out << "   --html             output mapping in HTML format" << std::endl;
    out << "   --step             run flow step-by-step" << std::endl;
    out << std::endl;
    return out;
}

bool initialize(int argc, char **argv)
{
    // Before any file is opened, so that none gets a standard descriptor.
    globalSettings.standardOutputClosed = reserveStandardDescriptors();
    globalSettings.init(argc, argv);
    if (globalSettings.optionError)
    {
        printUsage(std::cerr);
        return false;
    }
    // Done before any flow runs, so an unusable target ends the run before the long work.
    globalSettings.openOutputStream();
    return true;
}
