#pragma once

#include <cstddef>
#include <cstdint>

// Entry points shared by the libFuzzer targets and the replay test: each takes arbitrary bytes and
// must return normally whatever they hold.
namespace fuzz {

// Makes the process ready for the controllers (an application object, quiet logging). Call once.
void setUp(int* argc, char*** argv);

// PromptPiece::fromJson on the bytes parsed as JSON, then written back.
void pieceReader(const uint8_t* data, size_t size);
// The canvas controller loading every key of cartridge A filled from the bytes, then saving.
void canvasLoading(const uint8_t* data, size_t size);
// The atelier controller loading every key of cartridge A and the studio keys, then saving.
void atelierLoading(const uint8_t* data, size_t size);
// The story controller loading its record and version from the bytes, then ticking and saving.
void storyLoading(const uint8_t* data, size_t size);
// Restoring the bytes as a stored studio set into the slots, then keeping it as history and favourite.
void studioSet(const uint8_t* data, size_t size);
// Reading the bytes as a pack, then applying it to an empty store.
void packImport(const uint8_t* data, size_t size);
// Parsing the bytes as JSON: the result must be exactly nlohmann's, value types included, or
// nothing where nlohmann refuses the bytes.
void jsonParse(const uint8_t* data, size_t size);
// Reading the bytes as a pasted material list, judging the rows against the built-in library and
// registering them in a new category: a refused row is never registered, and nothing else is lost.
void materialImport(const uint8_t* data, size_t size);

} // namespace fuzz
