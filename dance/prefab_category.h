#pragma once
// A global data asset reached through DataManager; it holds no fields yet.
namespace procession {
class PrefabCategory {};
}  // namespace procession
