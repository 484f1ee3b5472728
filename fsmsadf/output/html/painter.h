// Painter: draws the pictures of the pages on worker threads while the
// pages are written, as many workers as the CPUs the process may run on.
// Pictures whose drawings have the same layout are drawn once, by dot, and
// the others are copies of that picture; their maps are the one dot wrote,
// which each page renames (renameMap). The workers only run dot and copy
// files: no model is read and nothing is logged off the calling thread.
#ifndef RYVO_FSMSADF_OUTPUT_HTML_PAINTER_H
#define RYVO_FSMSADF_OUTPUT_HTML_PAINTER_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/string/cstring.h"
#include "fsmsadf/output/html/html.h"

namespace FSMSADF
{

// Draws the DOT text into `directory`/`picture` with one run of dot (from
// an argument vector, no shell), which also writes the image map; reads
// the map into `map`. False, with the reason in `error`, when dot cannot
// be run or fails or the map cannot be read; `map` is then left as it was.
bool drawWithDot(const CString &directory, const CString &text, const CString &picture, CString &map,
                 CString &error);

// The number of CPUs the process may run on (at least 1).
unsigned int usableCpus();

class Painter
{
public:
    struct Result
    {
        bool drawn = false;
        CString map;
        CString error;
    };

    explicit Painter(const CString &directory);
    // Waits for the drawings under way; those not begun are dropped.
    ~Painter();
    Painter(const Painter &) = delete;
    Painter &operator=(const Painter &) = delete;

    // Before start: the picture (a file name in the directory) to draw.
    void add(const CString &picture, const DotDrawing &drawing);
    void start();
    bool has(const CString &picture) const { return pictureIndex.count(picture) != 0; }
    // Waits until the picture is there (or has failed).
    Result take(const CString &picture);

private:
    struct Picture
    {
        CString name;
        CString text;
        bool done = false;
        Result result;
    };
    // The pictures of one layout, the first drawn by dot.
    typedef std::vector<size_t> Job;

    void work();
    void paint(const Job &job);

    CString directory;
    std::vector<Picture> pictures;
    std::unordered_map<std::string, size_t> pictureIndex;
    std::vector<Job> jobs;
    std::unordered_map<std::string, size_t> jobOfLayout;
    std::atomic<size_t> nextJob{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<std::thread> workers;
};

} // namespace FSMSADF

#endif
