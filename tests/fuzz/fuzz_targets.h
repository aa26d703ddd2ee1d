#pragma once
// One entry per loader, fed arbitrary bytes. Each harness under this folder calls one of them, and the
// regression test feeds them every kept input, so a crash found once stays found. An entry aborts when
// a loader breaks its promise (more than one line for one bad file, a tree it cannot write back).
#include <cstddef>
#include <cstdint>
#include <string>

namespace procession::fuzz {

void DataFile(const uint8_t* data, size_t size);
void Settings(const uint8_t* data, size_t size);
void Localisation(const uint8_t* data, size_t size);
void SoundCategory(const uint8_t* data, size_t size);
void AudioClip(const uint8_t* data, size_t size);
// The first byte picks the level, beat sheet or grade table loader; the rest is the file.
void LevelFiles(const uint8_t* data, size_t size);
// The first byte picks the skeleton, clip or state machine file (the others are the shipped bearer's);
// a machine that loads is played with triggers, bools and floats taken from the input.
void AnimationFiles(const uint8_t* data, size_t size);
// A replay file: one line for a file refused; a file read writes back to the same bytes.
void ReplayFile(const uint8_t* data, size_t size);

// The song importer's decode path: the bytes as a song file, decoded with libsndfile and analysed;
// a song that is analysed is charted, and its chart must keep the marker spacing.
void SongImport(const uint8_t* data, size_t size);

// The entry named `target` ("data_file", "settings", ...), or null.
using Entry = void (*)(const uint8_t*, size_t);
Entry EntryNamed(const std::string& target);

}  // namespace procession::fuzz
