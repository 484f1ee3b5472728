// A checker of a directory of HTML pages, shared by the unit and the
// end-to-end tests of the HTML output: every page must be well-formed XML
// (parsed without loading the DTD and without the network), every link and
// picture must stay in the directory and resolve, every fragment must name
// an anchor on its page, every usemap a map on the same page, map names and
// ids must be unique on their page, and every picture must be a PNG file.
// Header-only, as two test programs use it.
#ifndef RYVO_TESTS_FSMSADF_OUTPUT_HTML_SITE_CHECK_H
#define RYVO_TESTS_FSMSADF_OUTPUT_HTML_SITE_CHECK_H

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sitecheck
{

// Sets an environment variable for the life of the object (programs run
// meanwhile inherit it).
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const std::string &value) : name(name)
    {
        if (const char *old = std::getenv(name))
        {
            had = true;
            previous = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (had)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name;
    bool had = false;
    std::string previous;
};

struct Page
{
    std::set<std::string> anchors;           // name attributes of a elements
    std::set<std::string> maps;              // name attributes of map elements
    std::vector<std::string> links;          // href of a and area elements
    std::vector<std::string> pictures;       // src of img elements
    std::vector<std::string> usemaps;        // usemap of img elements
    std::string text;                        // all text content, decoded
    std::vector<std::string> mapNames;       // name attributes of map elements, in page order
    std::vector<std::string> ids;            // every id attribute
    // Per map name the href and title of each of its areas.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> areas;
    // The href and text of every a element with an href.
    std::vector<std::pair<std::string, std::string>> textLinks;
};

// The text of an element and its descendants.
inline std::string textOf(xmlNode *n)
{
    xmlChar *t = xmlNodeGetContent(n);
    std::string s = t ? reinterpret_cast<char *>(t) : "";
    xmlFree(t);
    return s;
}

inline std::vector<std::string> listDirectory(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str()))
    {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

inline bool isRegularFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

inline std::string percentDecode(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++)
    {
        if (s[i] == '%' && i + 2 < s.size() && isxdigit((unsigned char)s[i + 1]) && isxdigit((unsigned char)s[i + 2]))
        {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += s[i];
    }
    return out;
}

inline std::string attribute(xmlNode *n, const char *name)
{
    xmlChar *v = xmlGetProp(n, reinterpret_cast<const xmlChar *>(name));
    if (!v)
        return "";
    std::string s(reinterpret_cast<char *>(v));
    xmlFree(v);
    return s;
}

// The page parsed, or false with the parser's complaint in `problem`.
inline bool readPage(const std::string &path, Page &page, std::string &problem)
{
    // Parsed from memory: a file name holding "%" is no URI, and no
    // entity loader of the program under test is involved.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    xmlResetLastError();
    xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "page.html", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
    {
        const xmlError *e = xmlGetLastError();
        problem = path + ": not well-formed: " + (e && e->message ? e->message : "?");
        return false;
    }
    std::string currentMap;
    std::function<void(xmlNode *)> visit = [&](xmlNode *n) {
        for (; n; n = n->next)
        {
            if (n->type == XML_TEXT_NODE)
                page.text += reinterpret_cast<const char *>(n->content);
            if (n->type != XML_ELEMENT_NODE)
                continue;
            const std::string name = reinterpret_cast<const char *>(n->name);
            if (xmlHasProp(n, BAD_CAST "id"))
                page.ids.push_back(attribute(n, "id"));
            if (name == "a" && xmlHasProp(n, BAD_CAST "name"))
                page.anchors.insert(attribute(n, "name"));
            if ((name == "a" || name == "area") && xmlHasProp(n, BAD_CAST "href"))
                page.links.push_back(attribute(n, "href"));
            if (name == "a" && xmlHasProp(n, BAD_CAST "href"))
                page.textLinks.emplace_back(attribute(n, "href"), textOf(n));
            if (name == "area")
                page.areas[currentMap].emplace_back(attribute(n, "href"), attribute(n, "title"));
            if (name == "map")
            {
                currentMap = attribute(n, "name");
                page.maps.insert(currentMap);
                page.mapNames.push_back(currentMap);
            }
            if (name == "img")
            {
                page.pictures.push_back(attribute(n, "src"));
                page.usemaps.push_back(attribute(n, "usemap"));
            }
            visit(n->children);
        }
    };
    visit(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    return true;
}

inline bool isPng(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    return in && std::string(magic, 8) == "\x89PNG\r\n\x1a\n";
}

// The pages of the directory by file name, and every problem found.
struct Site
{
    std::map<std::string, Page> pages;
    std::vector<std::string> problems;
};

// With `withPictures` false, pictures need not exist (dot was not run) and
// no map needs to be there.
inline Site checkSite(const std::string &dir, bool withPictures = true)
{
    Site site;
    for (const std::string &f : listDirectory(dir))
    {
        if (!isRegularFile(dir + "/" + f))
            site.problems.push_back("not a plain file in the directory: " + f);
        if (f.size() > 5 && f.substr(f.size() - 5) == ".html")
        {
            std::string problem;
            if (!readPage(dir + "/" + f, site.pages[f], problem))
                site.problems.push_back(problem);
        }
    }
    for (const auto &[file, page] : site.pages)
    {
        for (const std::vector<std::string> *names : {&page.mapNames, &page.ids})
        {
            std::set<std::string> seen;
            for (const std::string &n : *names)
                if (!seen.insert(n).second)
                    site.problems.push_back(file + ": name or id used twice on the page: " + n);
        }
        for (const std::string &link : page.links)
        {
            const size_t hash = link.find('#');
            const std::string target = percentDecode(link.substr(0, hash));
            if (link.find(':') != std::string::npos || target.find('/') != std::string::npos)
            {
                site.problems.push_back(file + ": link leaves the directory: " + link);
                continue;
            }
            const std::string targetPage = target.empty() ? file : target;
            auto t = site.pages.find(targetPage);
            if (t == site.pages.end())
            {
                site.problems.push_back(file + ": link to a missing page: " + link);
                continue;
            }
            if (hash != std::string::npos && !t->second.anchors.count(percentDecode(link.substr(hash + 1))))
                site.problems.push_back(file + ": link to a missing anchor: " + link);
        }
        for (size_t i = 0; i < page.pictures.size(); i++)
        {
            const std::string src = percentDecode(page.pictures[i]);
            if (src.find('/') != std::string::npos || page.pictures[i].find(':') != std::string::npos)
                site.problems.push_back(file + ": picture outside the directory: " + src);
            else if (withPictures && !isPng(dir + "/" + src))
                site.problems.push_back(file + ": picture missing or no PNG: " + src);
            const std::string usemap = page.usemaps[i];
            if (usemap.empty() || usemap[0] != '#')
                site.problems.push_back(file + ": picture without a map reference: " + src);
            else if (withPictures && !page.maps.count(usemap.substr(1)))
                site.problems.push_back(file + ": no map " + usemap + " on the page");
        }
    }
    return site;
}

// The problems of the site, one a line ("" when there are none).
inline std::string problemsOf(const Site &site)
{
    std::string all;
    for (const std::string &p : site.problems)
        all += p + "\n";
    return all;
}

// The page a link names (decoded; the page itself for a bare fragment).
inline std::string targetPage(const std::string &from, const std::string &link)
{
    const std::string target = percentDecode(link.substr(0, link.find('#')));
    return target.empty() ? from : target;
}

// The pages reached from `start` by following links.
inline std::set<std::string> reachable(const Site &site, const std::string &start)
{
    std::set<std::string> seen{start};
    std::vector<std::string> todo{start};
    while (!todo.empty())
    {
        const std::string page = todo.back();
        todo.pop_back();
        auto p = site.pages.find(page);
        if (p == site.pages.end())
            continue;
        for (const std::string &link : p->second.links)
            if (seen.insert(targetPage(page, link)).second)
                todo.push_back(targetPage(page, link));
    }
    return seen;
}

} // namespace sitecheck

#endif
