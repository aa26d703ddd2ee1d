// The game library's version, so that the library always has one object file of its own.
namespace procession {
const char* GameLibraryVersion() { return "0.1.0"; }
}  // namespace procession
