// The HTML pages end to end: the real program with "--html" in a fresh
// working directory, on the shipped example and on a design whose names
// hold quotes, markup, shell syntax, "/" and "..", with and without dot on
// the search path, and with a page that cannot be created.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/fsmsadf/output/html/site_check.h"
#include "tests/test_util.h"

using testutil::dataPath;
using testutil::examplePath;
using testutil::readFile;
using testutil::runProgram;
using testutil::TempDir;
using testutil::writeFile;
using sitecheck::ScopedEnv;

namespace
{

// A working directory with the example (settings and documents under
// "examples/", as the settings name them).
struct ExampleRun
{
    TempDir dir;
    ExampleRun()
    {
        mkdir(dir.file("examples").c_str(), 0700);
        for (const char *f : {"ryvo.opt", "example-app.xml", "example-arch.xml"})
            writeFile(dir.file(std::string("examples/") + f), readFile(examplePath(f)));
    }
    // With `variable` set to `value` for the run when one is given.
    testutil::RunResult run(const char *variable = nullptr, const std::string &value = "")
    {
        std::unique_ptr<ScopedEnv> env(variable ? new ScopedEnv(variable, value) : nullptr);
        return runProgram({"--settings", "examples/ryvo.opt", "--html"}, dir.path());
    }
};

bool endsWith(const std::string &s, const std::string &end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST(HtmlEndToEndTest, ExamplePagesAreWellFormedAndLinked)
{
    ExampleRun example;
    TempDir tmp;
    // The pages are written whether the flow completes or not.
    testutil::RunResult r = example.run("TMPDIR", tmp.path());
    EXPECT_EQ(r.err.find("[WARNING] Picture"), std::string::npos) << r.err;
    EXPECT_EQ(r.exitCode == 0, r.out.find("<mapping") != std::string::npos) << r.err;

    const std::string html = example.dir.file("html");
    sitecheck::Site site = sitecheck::checkSite(html);
    EXPECT_EQ(sitecheck::problemsOf(site), "");
    // The flow's candidates (as far as it gets) have pages of their own.
    std::vector<std::string> pages;
    for (const auto &[name, page] : site.pages)
        pages.push_back(name);
    for (const char *page : {"application-graph-video.html", "platform-binding-initial.html",
                             "platform-bindings.html", "platform-graph-example-arch.html"})
        EXPECT_TRUE(site.pages.count(page)) << page;
    for (const std::string &page : pages)
        EXPECT_TRUE(page.rfind("platform-binding-", 0) != 0 ||
                    site.pages["platform-bindings.html"].links.end() !=
                        std::find(site.pages["platform-bindings.html"].links.begin(),
                                  site.pages["platform-bindings.html"].links.end(), page))
            << page;
    for (const char *picture : {"fsm.png", "scenario-graph-high.png", "scenario-graph-low.png",
                                "platform-graph-example-arch.png", "platform-binding-high-initial.png",
                                "platform-binding-low-initial.png"})
        EXPECT_TRUE(sitecheck::isPng(html + "/" + picture)) << picture;

    // Every page has the same header, navigation and footer.
    const std::string first = readFile(html + "/platform-bindings.html");
    const std::string header = first.substr(0, first.find("<div id='content'>") + 18);
    for (const std::string &page : pages)
    {
        const std::string text = readFile(html + "/" + page);
        EXPECT_EQ(text.compare(0, header.size(), header), 0) << page;
        EXPECT_TRUE(endsWith(text, "    </div>\n</div>\n</body>\n</html>\n")) << page;
    }
    EXPECT_NE(header.find("<li><a href='application-graph-video.html'>Application Graph</a></li>"),
              std::string::npos);
    EXPECT_NE(header.find("<li><a href='platform-graph-example-arch.html'>Platform Graph</a></li>"),
              std::string::npos);
    // One application has no entry page and keeps the plain names.
    EXPECT_EQ(header.find("Applications"), std::string::npos);
    EXPECT_FALSE(testutil::fileExists(html + "/index.html"));

    // The drawings link into the pages through their maps.
    const sitecheck::Page &app = site.pages["application-graph-video.html"];
    EXPECT_TRUE(app.maps.count("fsm"));
    EXPECT_TRUE(app.maps.count("scenario_graph_high"));
    EXPECT_NE(std::find(app.links.begin(), app.links.end(), "application-graph-video.html#sc-low-ac-flt"),
              app.links.end());

    // dot leaves nothing behind in the temporary directory.
    EXPECT_EQ(sitecheck::listDirectory(tmp.path()), std::vector<std::string>{});

    // A second run reuses the directory and overwrites what is there.
    writeFile(html + "/fsm.png", "stale");
    r = example.run();
    EXPECT_EQ(r.err.find("Failed creating"), std::string::npos) << r.err;
    EXPECT_TRUE(sitecheck::isPng(html + "/fsm.png"));
}

TEST(HtmlEndToEndTest, HostileNamesStayTextAndInsideTheDirectory)
{
    TempDir work;
    for (const char *f : {"hostile.opt", "hostile-app.xml", "hostile-arch.xml"})
        writeFile(work.file(f), readFile(dataPath(std::string("html/") + f)));
    testutil::RunResult r = runProgram({"--settings", "hostile.opt", "--html"}, work.path());
    EXPECT_EQ(r.err.find("[WARNING] Picture"), std::string::npos) << r.err;

    // Nothing but the pages was written, all of it inside html/, and no
    // name was run as a command.
    std::vector<std::string> top = sitecheck::listDirectory(work.path());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"hostile-app.xml", "hostile-arch.xml", "hostile.opt", "html"}));
    for (const std::string &f : sitecheck::listDirectory(work.path() + "/.."))
        EXPECT_EQ(f.find("ryvo-pwned"), std::string::npos) << f;

    const std::string html = work.file("html");
    sitecheck::Site site = sitecheck::checkSite(html);
    EXPECT_EQ(sitecheck::problemsOf(site), "");
    EXPECT_GE(site.pages.size(), 4u);

    const std::string app = "../app 'q' \"d\" <b>x</b> & $(touch ryvo-pwned1) `touch ryvo-pwned2`/..";
    for (const auto &[name, page] : site.pages)
    {
        SCOPED_TRACE(name);
        // The raw markup of a name never reaches a page as markup.
        EXPECT_EQ(readFile(html + "/" + name).find("<b>"), std::string::npos);
        if (name.rfind("application-graph-", 0) == 0)
        {
            EXPECT_NE(page.text.find("Application graph: " + app), std::string::npos);
            EXPECT_NE(page.text.find("Scenario: <b>s-1</b> \xC3\xA9"), std::string::npos);
            EXPECT_NE(page.text.find("a'1 $(touch ryvo-pwned3)"), std::string::npos);
            EXPECT_TRUE(page.maps.count("scenario_graph_s_2F_2E_2E"));
        }
        if (name.rfind("platform-graph-", 0) == 0)
        {
            EXPECT_NE(page.text.find("Platform graph: ../../arch $(touch ryvo-pwned4)"), std::string::npos);
        }
    }
    // The page names keep "/" and ".." as escapes inside the directory.
    EXPECT_TRUE(site.pages.count("platform-graph-%2E.%2F..%2Farch%20%24%28touch%20ryvo-pwned4%29.html"));
    EXPECT_TRUE(sitecheck::isPng(html + "/scenario-graph-s%2F...png"));
}

TEST(HtmlEndToEndTest, WithoutDotThePagesAreWrittenAndTheRunSaysWhy)
{
    ExampleRun example;
    TempDir emptyPath;
    testutil::RunResult r = example.run("PATH", emptyPath.path());
    // A flow that completes has its result written all the same.
    EXPECT_EQ(r.exitCode == 0, r.out.find("<mapping") != std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[WARNING] Picture 'html/fsm.png' and its image map are missing: cannot run dot ("),
              std::string::npos)
        << r.err;

    const std::string html = example.dir.file("html");
    sitecheck::Site site = sitecheck::checkSite(html, false);
    EXPECT_EQ(sitecheck::problemsOf(site), "");
    EXPECT_GE(site.pages.size(), 4u);
    for (const auto &[name, page] : site.pages)
        EXPECT_TRUE(page.maps.empty()) << name;
    EXPECT_EQ(site.pages["application-graph-video.html"].pictures.size(), 3u);
    for (const std::string &f : sitecheck::listDirectory(html))
        EXPECT_FALSE(endsWith(f, ".png")) << f;
}

TEST(HtmlEndToEndTest, APageThatCannotBeCreatedIsAnErrorNamingIt)
{
    ExampleRun example;
    writeFile(example.dir.file("html"), "a file where the directory should be");
    testutil::RunResult r = example.run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("[ERROR] Failed creating 'html/application-graph-video.html'\n"), std::string::npos)
        << r.err;
    // A flow that completed has its result written before the error ends
    // the run.
    if (r.err.find("Failed to complete flow.") == std::string::npos)
    {
        EXPECT_NE(r.out.find("<mapping"), std::string::npos) << r.out;
    }
}

// The application a page belongs to: the target of its "Application
// Graph" link; "" for the pages that every application shares.
std::string applicationOf(const sitecheck::Page &page)
{
    for (const auto &[href, text] : page.textLinks)
        if (text == "Application Graph")
            return href;
    return "";
}

// Every page of the site is reached from the entry page, every link of a
// page of one application leads to a page of the same application (or to
// a page they share), and no picture is shown by two applications.
void expectApplicationsApart(const sitecheck::Site &site)
{
    std::set<std::string> all;
    for (const auto &[name, page] : site.pages)
        all.insert(name);
    EXPECT_EQ(sitecheck::reachable(site, "index.html"), all);

    std::map<std::string, std::string> applicationOfPicture;
    for (const auto &[name, page] : site.pages)
    {
        SCOPED_TRACE(name);
        const std::string application = applicationOf(page);
        if (application.empty())
            continue;
        for (const std::string &link : page.links)
        {
            auto t = site.pages.find(sitecheck::targetPage(name, link));
            if (t != site.pages.end() && !applicationOf(t->second).empty())
            {
                EXPECT_EQ(applicationOf(t->second), application) << link;
            }
        }
        for (const std::string &picture : page.pictures)
            EXPECT_EQ(applicationOfPicture.emplace(picture, application).first->second, application) << picture;
    }
    EXPECT_FALSE(applicationOfPicture.empty());
}

// A working directory with the example and the run's settings and
// documents from tests/data/html.
testutil::RunResult runWith(ExampleRun &example, const char *settings, const std::vector<const char *> &files)
{
    for (const char *f : files)
        writeFile(example.dir.file(f), readFile(dataPath(std::string("html/") + f)));
    return runProgram({"--settings", settings, "--html"}, example.dir.path());
}

// Two applications whose scenarios share their names: each has pictures,
// maps and binding pages of its own, named after it, and an entry page
// links them.
TEST(HtmlEndToEndTest, TwoApplicationsHaveTheirOwnPagesAndAnEntryPage)
{
    ExampleRun example;
    testutil::RunResult r = runWith(example, "two-apps.opt", {"two-apps.opt", "audio-app.xml"});
    EXPECT_EQ(r.err.find("[WARNING] Picture"), std::string::npos) << r.err;

    const std::string html = example.dir.file("html");
    sitecheck::Site site = sitecheck::checkSite(html);
    EXPECT_EQ(sitecheck::problemsOf(site), "");
    for (const char *page : {"index.html", "application-graph-video.html", "application-graph-audio.html",
                             "platform-bindings-video.html", "platform-bindings-audio.html",
                             "platform-binding-video-initial.html", "platform-binding-audio-initial.html",
                             "platform-graph-example-arch.html"})
        EXPECT_TRUE(site.pages.count(page)) << page;
    for (const char *picture : {"fsm-video.png", "fsm-audio.png", "scenario-graph-video-high.png",
                                "scenario-graph-audio-high.png", "platform-binding-video-low-initial.png",
                                "platform-binding-audio-low-initial.png", "platform-graph-example-arch.png"})
        EXPECT_TRUE(sitecheck::isPng(html + "/" + picture)) << picture;
    EXPECT_FALSE(testutil::fileExists(html + "/platform-bindings.html"));
    EXPECT_FALSE(testutil::fileExists(html + "/fsm.png"));
    expectApplicationsApart(site);

    // The drawings are each application's own: no area names an actor of
    // the other.
    for (const auto &[name, page] : site.pages)
    {
        const bool video = applicationOf(page) == "application-graph-video.html";
        for (const auto &[map, areas] : page.areas)
            for (const auto &[href, title] : areas)
                for (const char *other : video ? std::vector<const char *>{"mic", "enc", "spk"}
                                               : std::vector<const char *>{"src", "flt", "snk"})
                    EXPECT_EQ(title.find(other), std::string::npos) << name << " " << map << " " << title;
    }
}

// The same application twice: its second pages and pictures get "~2".
TEST(HtmlEndToEndTest, TheSameApplicationTwiceHasTwoSetsOfPages)
{
    ExampleRun example;
    writeFile(example.dir.file("twice.opt"),
              testutil::settingsText("<platformType type=\"Virtual\"/>"
                                     "<maxNrBindingsTileBindingAlgo n=\"2\"/>"
                                     "<architectureGraph file=\"examples/example-arch.xml\"/>"
                                     "<applicationGraph file=\"examples/example-app.xml\"/>"
                                     "<applicationGraph file=\"examples/example-app.xml\"/>"));
    runProgram({"--settings", "twice.opt", "--html"}, example.dir.path());
    const std::string html = example.dir.file("html");
    sitecheck::Site site = sitecheck::checkSite(html);
    EXPECT_EQ(sitecheck::problemsOf(site), "");
    for (const char *page : {"application-graph-video.html", "application-graph-video~2.html",
                             "platform-bindings-video.html", "platform-bindings-video~2.html",
                             "platform-binding-video-initial~2.html"})
        EXPECT_TRUE(site.pages.count(page)) << page;
    EXPECT_TRUE(sitecheck::isPng(html + "/scenario-graph-video-high~2.png"));
    expectApplicationsApart(site);
}

// The pages are valid XHTML 1.0 Strict, checked against the W3C document
// type definitions of the Debian package w3c-sgml-lib, read through its
// catalog and never from the network.
TEST(HtmlEndToEndTest, PagesAreValidXhtml)
{
    const std::string catalog = "/usr/share/xml/w3c-sgml-lib/schema/dtd/catalog.xml";
    const std::string xmllint = "/usr/bin/xmllint";
    if (!testutil::fileExists(catalog) || !testutil::fileExists(xmllint))
        GTEST_SKIP() << "needs the packages w3c-sgml-lib and libxml2-utils";
    ExampleRun example;
    for (const char *settings : {"examples/ryvo.opt", "two-apps.opt"})
    {
        SCOPED_TRACE(settings);
        runWith(example, settings, {"two-apps.opt", "audio-app.xml"});
        ScopedEnv catalogs("XML_CATALOG_FILES", catalog);
        size_t pages = 0;
        for (const std::string &page : sitecheck::listDirectory(example.dir.file("html")))
        {
            if (!endsWith(page, ".html"))
                continue;
            pages++;
            testutil::RunResult check =
                testutil::runCommand({xmllint, "--valid", "--nonet", "--noout", "html/" + page}, example.dir.path());
            EXPECT_EQ(check.exitCode, 0) << page << "\n" << check.err;
            EXPECT_EQ(check.err, "") << page;
        }
        EXPECT_GE(pages, 5u);
    }
}

} // namespace
