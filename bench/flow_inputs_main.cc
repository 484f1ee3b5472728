// Writes the generated inputs of the whole-flow measurements at scale into
// a directory, so that the same files can be timed as whole commands by
// any build: the architectures, the applications and one settings file per
// case and platform type (file names relative to that directory).
//
//     ryvo_flow_inputs DIR [SEED]
//
// Cases: chordring-N (N = 10, 50, 100, 200: a random multi-rate ring with
// N/4 chords in two scenarios, seed SEED, default 1, token size 0) on four
// fully connected tiles, Virtual and Varnel; ring-N (N = 200, 1000, 5000: a
// single-rate ring in two scenarios) on a 2 x 2 mesh, Virtual.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "flow_inputs.h"

namespace
{
bool write(const std::string &dir, const std::string &name, const std::string &text)
{
    std::ofstream out(dir + "/" + name);
    out << text;
    out.close();
    if (!out)
    {
        std::cerr << "cannot write '" << dir << "/" << name << "'" << std::endl;
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: ryvo_flow_inputs DIR [SEED]" << std::endl;
        return 1;
    }
    const std::string dir = argv[1];
    const uint64_t seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1;
    bool ok = write(dir, "full4-arch.xml", ryvobench::fullyConnectedArchitecture(4)) &&
              write(dir, "mesh2x2-arch.xml", ryvobench::meshArchitecture(2, 2));
    for (unsigned int n : {10u, 50u, 100u, 200u})
    {
        const std::string stem = "chordring-" + std::to_string(n);
        const ryvobench::ChordRing ring = ryvobench::makeChordRing(n, n / 4, 0, 2, 4, seed);
        ok = ok && write(dir, stem + "-app.xml", ryvobench::chordRingApplication(ring, 0, ryvobench::chordRingConstraint));
        for (const char *platform : {"Virtual", "Varnel"})
            ok = ok && write(dir, stem + "-" + platform + ".opt",
                             ryvobench::flowSettings(platform, "full4-arch.xml", stem + "-app.xml", 2));
    }
    for (unsigned int n : {200u, 1000u, 5000u})
    {
        const std::string stem = "ring-" + std::to_string(n);
        ok = ok && write(dir, stem + "-app.xml", ryvobench::ringApplication(n, 2)) &&
             write(dir, stem + "-Virtual.opt", ryvobench::flowSettings("Virtual", "mesh2x2-arch.xml", stem + "-app.xml", 2));
    }
    return ok ? 0 : 1;
}
