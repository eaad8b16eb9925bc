#pragma once
// Screen regions of the hidden tap commands, shared by the settings asset and
// the tap-command reader (which names it RuntimeDebug::CommandPosEnum).
enum class CommandPosEnum : int {
  LeftTop = 0,
  Top = 1,
  RightTop = 2,
  Right = 3,
  RightBottom = 4,
  Bottom = 5,
  LeftBottom = 6,
  Left = 7
};
