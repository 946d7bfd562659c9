// 3D Wing Divergence: static aeroelastic twist and divergence speed of a tapered wing in torsion.
// usage: wing-divergence [FILE]  (FILE: a wing file opened at start)
#include <iostream>

#include "app/wing_application.h"

int main(int argc, char** argv) {
    if (argc > 2) std::cerr << "wing-divergence: only the first file is opened; the other arguments are ignored\n";
    wing::program_main(argv[0], {}, argc > 1 ? argv[1] : nullptr);
}
