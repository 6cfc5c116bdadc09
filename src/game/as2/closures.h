#pragma once
// The values the clip services keep per instance: boxed behaviours (event handlers, mouse
// slots, the current task), the pause marks of pausable sprites and the keys of text variables.
// Kept apart from the services so the game state can hold them without a cycle.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

class InstanceClosure;

// Any callable (GameState&, InstanceId) -> bool other than a closure itself.
template <typename F>
concept ClosureBehaviour =
    !std::is_same_v<std::remove_cvref_t<F>, InstanceClosure> &&
    std::is_invocable_r_v<bool, std::remove_cvref_t<F>&, GameState&, InstanceId>;

// A boxed behaviour bound to an instance, called with the game state it may change freely; the call
// returns true once the behaviour has finished. Empty closures do nothing and report finished.
// Callers always take a closure out of its table before calling it, so it may install, replace
// or remove any handler, its own included.
class InstanceClosure {
 public:
  InstanceClosure() = default;
  template <ClosureBehaviour F>
  InstanceClosure(F&& behaviour)  // NOLINT: implicit, so tables take lambdas directly
      : body_(std::make_unique<Body<std::remove_cvref_t<F>>>(std::forward<F>(behaviour))) {}

  bool call(GameState& game, InstanceId id) { return body_ ? body_->call(game, id) : true; }
  explicit operator bool() const { return body_ != nullptr; }

 private:
  struct Callable {
    virtual ~Callable() = default;
    virtual bool call(GameState& game, InstanceId id) = 0;
  };
  template <typename F>
  struct Body final : Callable {
    explicit Body(F f) : behaviour(std::move(f)) {}
    bool call(GameState& game, InstanceId id) override { return behaviour(game, id); }
    F behaviour;
  };
  std::unique_ptr<Callable> body_;
};

// The marks of one pausable sprite.
struct PauseState {
  bool paused = false;   // stopped by the global pause
  bool stopped = false;  // stopped by a script; play and gotoAndPlay clear it
};

// The pointer and focus handlers of one instance.
struct MouseSlots {
  std::optional<InstanceClosure> rollover;      // the pointer or the pad focus arrives
  std::optional<InstanceClosure> rollout;       // the pointer or the pad focus leaves
  std::optional<InstanceClosure> release_away;  // a press begun here is released elsewhere
  // Slot closures of this very entry being called now; an entry re-created during a call
  // starts at 0, which tells it from the one the closure came from.
  uint32_t calls_running = 0;
};

// The task bound to one instance, polled every update and on every press and release.
struct CurrentTask {
  InstanceId instance = 0;
  InstanceClosure closure;
};

// A text variable: a name under an instance, whose value the bound edit texts show.
struct VariableKey {
  InstanceId instance = 0;
  std::string name;
  bool operator==(const VariableKey&) const = default;
};

struct VariableKeyHash {
  size_t operator()(const VariableKey& key) const {
    const size_t a = std::hash<InstanceId>{}(key.instance);
    const size_t b = std::hash<std::string>{}(key.name);
    return a ^ (b + 0x9E3779B97F4A7C15u + (a << 6) + (a >> 2));
  }
};

}  // namespace velmora
