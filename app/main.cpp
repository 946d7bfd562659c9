// 3D Wing Divergence: static aeroelastic twist and divergence speed of a tapered wing in torsion.
// usage: wing-divergence [FILE]                 (FILE: a wing file opened at start)
//        wing-divergence --report FILE -o PDF   (the analysis report of FILE, without a window)
#include <cstring>
#include <iostream>

#include "app/wing_application.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--report") == 0 || std::strcmp(argv[i], "-o") == 0)
            return wing::report_main(argv[0], argc, argv);
    if (argc > 2) std::cerr << "wing-divergence: only the first file is opened; the other arguments are ignored\n";
    wing::program_main(argv[0], {}, argc > 1 ? argv[1] : nullptr);
}
