#pragma once

/**
 * Lets a write to a connection the peer has already closed fail with an error instead of
 * ending the whole program with SIGPIPE; every program calls it first thing in `main`. Our
 * own socket writes also ask the kernel for no signal: this covers libraries that do not.
 * Nothing on systems without SIGPIPE.
 */
void ignoreBrokenPipes();
