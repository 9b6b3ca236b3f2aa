#pragma once

#include <cstdint>

// The stored numbers name keys by the virtual key codes of the Apple
// keyboard layout (0 A, 1 S, 2 D, ...) and modifiers by Apple's modifier
// bits; these turn them into X keysyms and modifier masks.
namespace KeyMap {

inline constexpr std::uint32_t commandBit = 0x100;
inline constexpr std::uint32_t shiftBit = 0x200;
inline constexpr std::uint32_t optionBit = 0x800;
inline constexpr std::uint32_t controlBit = 0x1000;

// 0 when the code names no key that X can grab.
std::uint32_t keysymForKeyCode(std::uint32_t keyCode);

// Command -> Super (Mod4), Shift, Option -> Alt (Mod1), Control; other bits
// have no X counterpart and are left out.
std::uint16_t modifierMaskFor(std::uint32_t modifierBits);

} // namespace KeyMap
