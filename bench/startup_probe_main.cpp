// The application exactly as shipped; first_frame_probe.cpp adds the report of the first frame.
#include "desktop/app/startup.h"

int main(int argc, char** argv)
{
    return lumivox::run(argc, argv);
}
