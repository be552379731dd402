#pragma once

namespace lumivox {

// The whole start-up: toolkit, store, controllers, window. Returns the process exit status.
int run(int argc, char** argv);

} // namespace lumivox
