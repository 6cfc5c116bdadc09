#pragma once
// The program's start-up, from the save folder to the SWF header, as steps main runs in order.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "game/save/settings.h"
#include "main/swf_container.h"

namespace velmora {

// What start-up takes from the machine; tests hand in temporary folders instead.
struct StartInputs {
  std::optional<std::filesystem::path> exe_dir;
  std::optional<std::filesystem::path> documents;
  uint32_t expected_crc = 0;
};

// The accepted SWF, opened, with the settings that go on into the game.
struct LoadedSwf {
  SettingsStore settings;
  SwfBody body;  // the tag stream starts at header.tag_offset
  SwfHeader header;
};

// Save folder, settings, discovery, acceptance with its write-back, container and header.
// Gives the text of the message box on any failure.
std::variant<LoadedSwf, std::string> load_accepted_swf(const StartInputs& inputs);

// The machine's own inputs: the executable's folder, the Documents folder, the built-in CRC.
StartInputs system_start_inputs();

// Everything main does; the process exit code.
int run_program();

}  // namespace velmora
