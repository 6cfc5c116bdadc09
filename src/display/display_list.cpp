/*
 * Keeps the display list as a slab of slots indexed by InstanceId. A removed instance leaves an
 * empty slot, and new slots are always appended, so an id is never issued twice. Sprites keep
 * children in a depth-ordered map and buttons a list of parts; the child helpers walk both.
 * place_at_depth replaces a depth's occupant, and create_instance enforces the live, per-tick and
 * slab limits. init_placed_instance then runs a sprite to frame 1 or builds a button's parts,
 * which come back into creation until the nesting limit or a bound stops them.
 */
#include "display/display_list.h"

#include <algorithm>
#include <map>
#include <span>
#include <utility>

#include "display/timeline.h"

namespace velmora {

namespace {

InstanceKind kind_for(const Movie& movie, uint16_t character_id) {
  switch (character_kind(movie, character_id)) {
    case CharacterKind::Sprite:
      return SpriteInstance{};
    case CharacterKind::Button:
      return ButtonInstance{};
    case CharacterKind::EditText:
      return EditTextInstance{
          std::string(find_character<EditText>(movie, character_id)->initial_text)};
    default:
      return GraphicInstance{};
  }
}

// Hit-test-only records never become instances.
bool shows_a_part(const ButtonRecord& record) {
  // Masking out bit 0x8 leaves the display states: states 0x8 gives no part, 0x9 gives one.
  return (record.states & 0xF7) != 0;
}

// False when a bound refuses the part.
bool build_button_part(DisplayList& list, InstanceId id, const ButtonRecord& record) {
  // Record depth 1 becomes part depth -16383. A part is reachable only through the button's parts
  // list, since create_instance adds no map entry.
  const InstanceId part =
      create_instance(list, id, int32_t{record.depth} - 16384, record.character_id, "");
  Instance* slot = occupied_slot(list.slots, part);
  if (slot == nullptr) return false;
  slot->matrix = record.matrix;
  slot->color_transform = record.color_transform;
  if (Instance* owner = occupied_slot(list.slots, id)) {
    if (auto* payload = std::get_if<ButtonInstance>(&owner->kind)) {
      payload->parts.push_back({record.states, part});
    }
  }
  // The part is listed on the owner before its own initialisation.
  init_placed_instance(list, part);
  return true;
}

void build_button_parts(DisplayList& list, InstanceId id, const Button& button) {
  const auto by_depth = [](const ButtonRecord& l, const ButtonRecord& r) {
    return l.depth < r.depth;
  };
  if (Instance* owner = occupied_slot(list.slots, id)) {
    if (auto* payload = std::get_if<ButtonInstance>(&owner->kind)) {
      // Reserves for the showing records only.
      payload->parts.reserve(std::count_if(button.records.begin(), button.records.end(),
                                           shows_a_part));
    }
  }
  // Authored buttons list their records by depth already: only others take a sorted copy.
  std::span<const ButtonRecord> records = button.records;
  std::vector<ButtonRecord> sorted;
  if (!std::is_sorted(records.begin(), records.end(), by_depth)) {
    sorted.assign(records.begin(), records.end());
    // A stable sort keeps records of equal depth in their listed order.
    std::stable_sort(sorted.begin(), sorted.end(), by_depth);
    records = sorted;
  }
  // Each part is checked against the bounds as it is made: a button showing itself must not
  // add a whole row of parts past them at every level.
  for (const ButtonRecord& record : records) {
    // Stops at the first refused part; later records are not tried.
    if (shows_a_part(record) && !build_button_part(list, id, record)) break;
  }
}

// Takes the children out of the slot before removing them, so that their own removal finds
// nothing to erase and no copy of the list is made.
void remove_children(DisplayList& list, InstanceId id) {
  // Expects an occupied slot; remove_instance checks this before calling.
  Instance& slot = *list.slots[id];
  if (auto* sprite = std::get_if<SpriteInstance>(&slot.kind)) {
    const std::map<int32_t, InstanceId> children = std::move(sprite->children);
    // A moved-from map is valid but unspecified, so clearing guarantees that each child finds no
    // entry in its parent to erase.
    sprite->children.clear();
    for (const auto& [depth, child] : children) remove_instance(list, child);
  } else if (auto* button = std::get_if<ButtonInstance>(&slot.kind)) {
    const std::vector<ButtonPart> parts = std::move(button->parts);
    button->parts.clear();
    for (const ButtonPart& part : parts) remove_instance(list, part.id);
  }
}

}  // namespace

// Out-of-range ids and freed slots both give null.
Instance* occupied_slot(std::vector<InstanceSlot>& slots, InstanceId id) {
  if (id >= slots.size() || !slots[id]) return nullptr;
  return &*slots[id];
}

const Instance* occupied_slot(const std::vector<InstanceSlot>& slots, InstanceId id) {
  if (id >= slots.size() || !slots[id]) return nullptr;
  return &*slots[id];
}

SpriteInstance* sprite_payload(std::vector<InstanceSlot>& slots, InstanceId id) {
  Instance* slot = occupied_slot(slots, id);
  return slot ? std::get_if<SpriteInstance>(&slot->kind) : nullptr;
}

const SpriteInstance* sprite_payload(const std::vector<InstanceSlot>& slots, InstanceId id) {
  const Instance* slot = occupied_slot(slots, id);
  return slot ? std::get_if<SpriteInstance>(&slot->kind) : nullptr;
}

// The root sits in slot 0 as a sprite without a character id, counted as the first live instance.
DisplayList new_display_list(std::shared_ptr<const Movie> movie) {
  DisplayList list;
  list.movie = std::move(movie);
  auto root = std::make_unique<Instance>();
  root->kind = SpriteInstance{};
  list.slots.push_back(std::move(root));
  list.live_instances = 1;
  return list;
}

InstanceId create_instance(DisplayList& list, InstanceId parent, int32_t depth,
                           uint16_t character_id, const std::string& name) {
  // A refusal returns REFUSED_INSTANCE and leaves the list untouched.
  if (list.live_instances >= MAX_LIVE_INSTANCES ||
      list.created_this_tick >= MAX_CREATIONS_PER_TICK || list.slots.size() >= MAX_SLAB_SLOTS) {
    return REFUSED_INSTANCE;
  }
  Instance slot;
  slot.kind = kind_for(*list.movie, character_id);
  slot.name = name;
  // Only unnamed sprites are named, from one counter for the whole list: "instance1", then
  // "instance2", and so on.
  if (name.empty() && std::holds_alternative<SpriteInstance>(slot.kind)) {
    ++list.auto_name_counter;
    slot.name = "instance" + std::to_string(list.auto_name_counter);
  }
  slot.parent = parent;
  const Instance* parent_slot = occupied_slot(list.slots, parent);
  // One more than the parent's nesting, capped at MAX_INSTANCE_NESTING: a parent at 3 gives 4, a
  // missing parent gives 1.
  slot.nesting = static_cast<uint8_t>(
      parent_slot ? std::min<unsigned>(parent_slot->nesting + 1u, MAX_INSTANCE_NESTING) : 1u);
  slot.character_id = character_id;
  slot.depth = depth;
  list.slots.push_back(std::make_unique<Instance>(std::move(slot)));
  ++list.live_instances;
  ++list.created_this_tick;
  return list.slots.size() - 1;
}

InstanceId place_at_depth(DisplayList& list, InstanceId parent, int32_t depth,
                          uint16_t character_id, const std::string& name) {
  if (const SpriteInstance* sprite = sprite_payload(list.slots, parent)) {
    auto it = sprite->children.find(depth);
    // The old occupant goes first, even when creation is then refused, leaving the depth empty.
    if (it != sprite->children.end()) remove_instance(list, it->second);
  }
  const InstanceId id = create_instance(list, parent, depth, character_id, name);
  if (id == REFUSED_INSTANCE) return id;
  // Only sprite parents record the child by depth; the payload is looked up again after creation.
  if (SpriteInstance* sprite = sprite_payload(list.slots, parent)) sprite->children[depth] = id;
  // Registered before initialisation, so the child is already in its parent's map while its own
  // subtree is built.
  init_placed_instance(list, id);
  return id;
}

void init_placed_instance(DisplayList& list, InstanceId id) {
  const Instance* slot = occupied_slot(list.slots, id);
  if (slot == nullptr) return;
  const bool is_sprite = std::holds_alternative<SpriteInstance>(slot->kind);
  const Button* button =
      slot->character_id ? find_character<Button>(*list.movie, *slot->character_id) : nullptr;
  if (!is_sprite && button == nullptr) return;
  // Sprites and buttons at the nesting limit are left uninitialised, which ends a character that
  // contains itself.
  if (!may_initialise(list, id)) return;
  if (is_sprite) {
    list.created.push_back(id);
    goto_frame(list, id, 1);
  }
  if (button != nullptr) build_button_parts(list, id, *button);
}

void remove_instance(DisplayList& list, InstanceId id) {
  const Instance* slot = occupied_slot(list.slots, id);
  if (slot == nullptr) return;
  const std::optional<InstanceId> parent = slot->parent;
  const int32_t depth = slot->depth;
  // Pushed before its children are removed, so in `removed` a sprite precedes its descendants.
  if (std::holds_alternative<SpriteInstance>(slot->kind)) list.removed.push_back(id);
  remove_children(list, id);
  if (parent) {
    if (SpriteInstance* sprite = sprite_payload(list.slots, *parent)) {
      auto it = sprite->children.find(depth);
      // Erases only if the depth still maps to this id; a depth already taken by another instance
      // is left alone.
      if (it != sprite->children.end() && it->second == id) sprite->children.erase(it);
    }
  }
  // The slot is emptied, not popped, so later ids stay put.
  list.slots[id].reset();
  --list.live_instances;
}

void append_child_indices(const std::vector<InstanceSlot>& slots, InstanceId id,
                          std::vector<InstanceId>& out) {
  const Instance* slot = occupied_slot(slots, id);
  if (slot == nullptr) return;
  if (const auto* sprite = std::get_if<SpriteInstance>(&slot->kind)) {
    for (const auto& [depth, child] : sprite->children) out.push_back(child);
  } else if (const auto* button = std::get_if<ButtonInstance>(&slot->kind)) {
    for (const ButtonPart& part : button->parts) out.push_back(part.id);
  }
}

std::vector<InstanceId> child_indices(const std::vector<InstanceSlot>& slots, InstanceId id) {
  std::vector<InstanceId> ids;
  append_child_indices(slots, id, ids);
  return ids;
}

const SpriteDefinition* sprite_definition(const DisplayList& list, InstanceId id) {
  const Instance* slot = occupied_slot(list.slots, id);
  if (slot == nullptr) return nullptr;
  // An instance without a character id has a definition only when it is the root.
  if (!slot->character_id) return id == list.root ? &list.movie->main_timeline : nullptr;
  return find_character<Sprite>(*list.movie, *slot->character_id);
}

std::optional<InstanceId> find_child(const std::vector<InstanceSlot>& slots, InstanceId id,
                                     const std::string& name) {
  // Returns the first match in depth order for sprites or part order for buttons; among duplicate
  // names, the lowest depth wins.
  for (InstanceId child : child_indices(slots, id)) {
    const Instance* slot = occupied_slot(slots, child);
    if (slot != nullptr && slot->name == name) return child;
  }
  return std::nullopt;
}

bool may_initialise(const DisplayList& list, InstanceId id) {
  // A missing slot reports nesting 0 and so passes.
  return nesting_of(list.slots, id) < MAX_INSTANCE_NESTING;
}

unsigned nesting_of(const std::vector<InstanceSlot>& slots, InstanceId id) {
  const Instance* slot = occupied_slot(slots, id);
  return slot ? slot->nesting : 0;
}

}  // namespace velmora
