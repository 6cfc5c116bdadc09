/*
 * Points SDL's audio driver variables at the disk driver and at a file in the test's folder for
 * the lifetime of one object. It saves each variable's earlier value first, and the destructor
 * restores or unsets it.
 */
#include "support/disk_audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace velmora::test {
namespace {

constexpr const char* DRIVER = "SDL_AUDIODRIVER";
constexpr const char* FILE_NAME = "SDL_DISKAUDIOFILE";

std::optional<std::string> environment(const char* name) {
  const char* value = getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

void set_environment(const char* name, const char* value) {
  if (setenv(name, value, 1) != 0) ADD_FAILURE() << "cannot set " << name;
}

void restore_environment(const char* name, const std::optional<std::string>& value) {
  if (value) {
    set_environment(name, value->c_str());
  } else if (unsetenv(name) != 0) {
    ADD_FAILURE() << "cannot unset " << name;
  }
}

}  // namespace

// mix is built from dir.path; this works because dir is declared, and so constructed, before mix.
DiskAudio::DiskAudio()
    : mix(dir.path / "mix.raw"),
      previous_driver(environment(DRIVER)),
      previous_file(environment(FILE_NAME)) {
  set_environment(DRIVER, "disk");
  set_environment(FILE_NAME, mix.c_str());
}

DiskAudio::~DiskAudio() {
  restore_environment(DRIVER, previous_driver);
  restore_environment(FILE_NAME, previous_file);
}

}  // namespace velmora::test
