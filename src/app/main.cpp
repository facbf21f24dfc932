// Entry point.
#include "app/startup.h"

int main(int argc, char** argv) { vorlaMain(argc, argv); }
