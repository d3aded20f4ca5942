// A program that lets an exception escape main, with the engine's own handler of uncaught
// exceptions linked in the way the installer and the uninstaller link it.
#include <stdexcept>

int main() { throw std::runtime_error("the probe's own failure"); }
