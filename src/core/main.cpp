// Entry point.
#include "core/startup.h"

int main(int argc, char** argv) { vorlaMain(argc, argv); }
