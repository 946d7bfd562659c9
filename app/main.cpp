// 3D Wing Divergence: static aeroelastic twist and divergence speed of a tapered wing in torsion.
#include "app/wing_application.h"

int main(int, char** argv) { wing::program_main(argv[0]); }
