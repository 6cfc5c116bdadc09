/*
 * Copies the record, quality text, display mode, global sound volume and meter mode into the
 * in-memory store, tagged with data version 1.08.
 */
#include "game/flow/settings_snapshot.h"

#include <string>

#include "game/as2/sound_state.h"
#include "game/game_state.h"
#include "game/save/settings.h"

namespace velmora {

void save_snapshot(GameState& game) {
  SettingsStore& store = game.settings;
  set_setting(store, "stats", "dataversion", 1.08);
  set_setting(store, "stats", "datarecord", game.record);
  set_setting(store, "settings", "qualitysetting", std::string(quality_text(game.quality)));
  set_setting(store, "settings", "displaysetting",
              std::string(game.borderless ? "borderless" : "window"));
  const auto global = game.sound.volumes.find(SoundTarget{SoundTarget::Global{}});
  // With no global volume set, 100 is saved.
  set_setting(store, "settings", "soundsetting",
              global != game.sound.volumes.end() ? global->second : 100.0);
  set_setting(store, "settings", "metersetting", game.meter_setting);
}

}  // namespace velmora
