#pragma once

namespace procession {

// The one word other widgets use to ask for a touch vibration.
enum class HapticType : int { None = 0, Light = 1, Medium = 2, Heavy = 3 };

}  // namespace procession
