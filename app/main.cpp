// 3D Wing Divergence: static aeroelastic twist and divergence speed of a tapered wing in torsion.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/wing_application.h"

int main(int argc, char** argv) {
    // The program reads no arguments; Qt is given only the program's name.
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    (void)argc;
    wing::WingApplication app(qt_argc, qt_argv);
    const int code = wing::run_main_window();
    // Sweeps may still be solving or waiting for a hand-over: end the process now, without
    // waiting for them or tearing down what they might still reach.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}
