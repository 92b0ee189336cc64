// A randomised run of creations, registrations, relinks, destructions and
// order-list moves, checked after every step against a plain host model of
// the primary lists, the layers, the walk lists, their cells and every
// entry's node chain. Every few steps a walk: a quiet one must visit exactly
// the model's walk order; in one whose handlers register, destroy and relink
// as they run, no node runs twice or after it is gone, and the lists end as
// the model has them.
#include <gmock/gmock.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>

#include "tests/game-entries/entry_fixture.h"

namespace {

using game::entries::Entry;
using game::entries::Node;

// Runs random operations on the game's entry lists and on plain vectors and maps side by side, and
// compares the two after the steps. Model holds the expected state: the primary lists and each
// entry's nodes are stored, while walk lists and cells are derived from them, so a relink needs no
// node bookkeeping. Run picks an operation, calls the guest routine and applies the same change to
// the model; Check then reads the guest's lists back. Handlers that ask for changes to their own
// entry or node during a walk have the model's change held back until they have returned.
constexpr uint32_t kLists = 6;   // the lists the run uses, of the 64
constexpr uint32_t kLayers = 7;  // 0..5 and the topmost
constexpr uint32_t kWalks = 4;

struct Model {
  std::vector<uint32_t> lists[kLists];
  std::vector<uint32_t> layers[kLayers];
  std::map<uint32_t, std::vector<uint32_t>> nodes;         // entry -> nodes, oldest first
  std::map<uint32_t, uint8_t> walk_of;                     // node -> walk list
  std::map<uint32_t, std::pair<uint32_t, uint8_t>> place;  // entry -> list, priority
  std::map<uint32_t, std::pair<uint32_t, uint8_t>> order;  // entry -> layer, priority

  // Scans from the tail past higher keys, so e lands behind its equals: 3 put into 1 3 3 4 goes
  // right before the 4. The direction matters because links beside a reference can leave a list
  // unsorted: with keys 5 1, a 3 goes to the end here but to the front in BeforeHigher.
  static void AfterLower(std::vector<uint32_t>& v, uint32_t e, uint8_t key,
                         const std::function<uint8_t(uint32_t)>& key_of) {
    auto it = v.end();
    while (it != v.begin() && key_of(*(it - 1)) > key) --it;
    v.insert(it, e);
  }
  // Scans from the head past lower keys, so e lands ahead of its equals: 3 put into 1 3 3 4 goes
  // right after the 1.
  static void BeforeHigher(std::vector<uint32_t>& v, uint32_t e, uint8_t key,
                           const std::function<uint8_t(uint32_t)>& key_of) {
    auto it = v.begin();
    while (it != v.end() && key_of(*it) < key) ++it;
    v.insert(it, e);
  }
  // The value must be present, since erasing at end() is undefined.
  static void Erase(std::vector<uint32_t>& v, uint32_t e) {
    v.erase(std::find(v.begin(), v.end(), e));
  }
  // The reference must be in v; e takes its position or the one after it.
  static void NextTo(std::vector<uint32_t>& v, uint32_t e, uint32_t ref, bool after) {
    auto it = std::find(v.begin(), v.end(), ref);
    v.insert(after ? it + 1 : it, e);
  }
  uint8_t Priority(uint32_t e) const { return place.at(e).second; }
  uint8_t OrderPriority(uint32_t e) const { return order.at(e).second; }

  // Walk order is list number first, then position in the list, then registration order within the
  // entry, keeping only nodes of walk list w.
  std::vector<uint32_t> WalkOrder(uint32_t w) const {
    std::vector<uint32_t> out;
    for (const auto& list : lists) {
      for (uint32_t e : list) {
        for (uint32_t n : nodes.at(e)) {
          if (walk_of.at(n) == w) out.push_back(n);
        }
      }
    }
    return out;
  }
  // A cell names the last node that list p contributes to walk list w, or 0 when it contributes
  // none.
  uint32_t CellOf(uint32_t w, uint32_t p) const {
    uint32_t last = 0;
    for (uint32_t e : lists[p]) {
      for (uint32_t n : nodes.at(e)) {
        if (walk_of.at(n) == w) last = n;
      }
    }
    return last;
  }
};

class EntryModel : public testing_entries::EntryListsTest {
 protected:
  // The assertions here return from Check alone, so the caller has to test HasFatalFailure to stop
  // the run.
  void Check(const Model& m, int step) {
    SCOPED_TRACE("step " + std::to_string(step));
    for (uint32_t p = 0; p < kLists; ++p) ASSERT_EQ(List(p), m.lists[p]) << "list " << p;
    for (uint32_t l = 0; l < kLayers; ++l) ASSERT_EQ(Layer(l), m.layers[l]) << "layer " << l;
    for (uint32_t w = 0; w < kWalks; ++w) {
      ASSERT_EQ(WalkList(w), m.WalkOrder(w)) << "walk list " << w;
      // All 64 primary lists are looked at, although the run uses six: the cells of the others
      // must stay 0.
      for (uint32_t p = 0; p <= 63; ++p) {
        ASSERT_EQ(uint32_t(game::entries::Cell(w, p)), p < kLists ? m.CellOf(w, p) : 0u)
            << "cell " << w << "," << p;
      }
    }
    for (const auto& [e, nodes] : m.nodes) {
      std::vector<uint32_t> chain;
      // The bound ends the loop if a broken chain runs in a circle.
      for (uint32_t n = Entry{e}.nodes(); n != 0 && chain.size() < 1000; n = Node{n}.chain_next()) {
        chain.push_back(n);
      }
      // The guest chain starts at the newest node while the model keeps the oldest first, hence
      // the reverse iterators.
      ASSERT_EQ(chain, std::vector<uint32_t>(nodes.rbegin(), nodes.rend())) << "chain of " << e;
    }
  }

  void Run(uint32_t seed, int steps) {
    // The handler registers itself from inside, but its address is known only once Routine
    // returns, so it reads this variable by reference.
    uint32_t handler_address = 0;
    Setup();  // fresh lists and pools for each seed
    // The standard fixes the output of mt19937, so a seed gives the same series of numbers on each
    // run.
    std::mt19937 rng(seed);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    Model m;
    std::vector<uint32_t> visited;
    // Needs at least one entry, as pick(0) would divide by zero.
    auto any_entry = [&]() {
      auto it = m.place.begin();
      std::advance(it, pick(static_cast<uint32_t>(m.place.size())));
      return it->first;
    };
    auto key_list = [&](uint32_t e) { return m.Priority(e); };
    auto key_layer = [&](uint32_t e) { return m.OrderPriority(e); };

    // Every node ever registered gets a serial, so a node freed and made again
    // at the same address counts as a new one.
    std::map<uint32_t, int> serial;
    int next_serial = 0;
    auto model_register = [&](uint32_t e, uint8_t w, uint32_t n) {
      m.nodes[e].push_back(n);
      m.walk_of[n] = w;
      serial[n] = next_serial++;
    };
    auto model_destroy_node = [&](uint32_t e, uint32_t n) {
      Model::Erase(m.nodes.at(e), n);
      m.walk_of.erase(n);
    };
    // The list and layer are looked up in place and order, so those records are erased last.
    auto model_destroy_entry = [&](uint32_t e) {
      Model::Erase(m.lists[m.place.at(e).first], e);
      if (m.order.count(e)) Model::Erase(m.layers[m.order.at(e).first], e);
      for (uint32_t n : m.nodes.at(e)) m.walk_of.erase(n);
      m.nodes.erase(e);
      m.place.erase(e);
      m.order.erase(e);
    };
    // The entry leaves its old list before the new place is sought, so it is not compared with
    // itself. Mode 2 goes after the reference and mode 3 before it; the given priority is stored
    // in both cases and counts in later scans.
    auto model_relink = [&](uint32_t e, uint32_t mode, uint32_t list, uint8_t priority,
                            uint32_t ref) {
      Model::Erase(m.lists[m.place.at(e).first], e);
      m.place[e] = {list, priority};
      if (mode == 0) Model::AfterLower(m.lists[list], e, priority, key_list);
      if (mode == 1) Model::BeforeHigher(m.lists[list], e, priority, key_list);
      if (mode >= 2) Model::NextTo(m.lists[list], e, ref, mode == 2);
    };

    // A walk's handler; in a mutating walk it sometimes registers, destroys
    // or relinks, and what it asks for its own entry or node is carried out
    // (in the model too) once it has returned.
    bool mutate = false;
    // Holds the model's half of a change that the guest carries out only after the handler
    // returns.
    std::function<void()> pending;
    std::set<int> ran;
    const uint32_t handler = Routine([&](X86Context& ctx, uint32_t entry, uint32_t) {
      // By the time another handler runs, the guest has served the previous one's request, so the
      // model catches up before anything is checked. The exchange empties pending first, so the
      // change is applied once.
      if (pending) std::exchange(pending, nullptr)();
      const uint32_t node = guest::Read32(game::entries::kRunningNode);
      ASSERT_EQ(Node{node}.entry(), entry);
      ASSERT_TRUE(m.walk_of.count(node)) << "a node that is gone ran";
      EXPECT_TRUE(ran.insert(serial.at(node)).second) << "a node ran twice in one walk";
      visited.push_back(node);
      // A quiet walk stops here, and in a mutating one two calls out of three do.
      if (!mutate || pick(3) != 0) return;
      switch (pick(5)) {
        case 0: {
          if (m.walk_of.size() >= 150) break;
          const uint32_t e = any_entry();
          const uint8_t w = static_cast<uint8_t>(pick(kWalks));
          // Registration takes effect at once, even on the running entry, so the model follows
          // immediately.
          model_register(e, w, guest::Call(ctx, sub_000283B0, {e, handler_address, w}));
          break;
        }
        case 1:
          guest::Call(ctx, sub_00028000, {entry});
          // The entry is captured by value because this parameter is gone when the closure runs;
          // the rest lives in Run and outlasts the walk.
          pending = [&, entry] { model_destroy_entry(entry); };
          break;
        case 2: {
          // Only the two modes that go by priority, so no reference is needed.
          const uint32_t mode = pick(2), list = pick(kLists);
          const uint8_t priority = static_cast<uint8_t>(pick(5));
          guest::Call(ctx, sub_000280A0, {mode, entry, list, priority, 0});
          pending = [&, entry, mode, list, priority] {
            model_relink(entry, mode, list, priority, 0);
          };
          break;
        }
        case 3:
          guest::Call(ctx, sub_000283F0, {node});
          pending = [&, entry, node] { model_destroy_node(entry, node); };
          break;
        default: {
          // The map holds at least the running node, so there is something to pick.
          auto it = m.walk_of.begin();
          std::advance(it, pick(static_cast<uint32_t>(m.walk_of.size())));
          const uint32_t other = it->first;
          // The running node is left to the case above, since its removal is deferred.
          if (other == node) break;
          // The owner is read first because the node is gone after the call.
          const uint32_t owner = Node{other}.entry();
          guest::Call(ctx, sub_000283F0, {other});
          model_destroy_node(owner, other);
          break;
        }
      }
    });
    handler_address = handler;

    for (int step = 0; step < steps; ++step) {
      // Below 30 entries a roll of 10 out of 0..10 forces a creation; otherwise a second roll
      // picks 0..9, of which 0 and 1 create. That makes 1/11 + 10/11 * 2/10 = 3/11. From 30 on
      // only 0 creates, one time in ten, and 1 falls through to registering.
      const uint32_t op = m.place.empty()                             ? 0
                          : pick(m.place.size() < 30 ? 11 : 10) == 10 ? 0
                                                                      : pick(10);
      if (op == 0 || (op == 1 && m.place.size() < 30)) {  // create
        // The two forms that link beside a reference need an existing entry.
        const uint32_t variant = m.place.empty() ? pick(2) : pick(4);
        uint32_t e;
        if (variant < 2) {
          const uint32_t list = pick(kLists);
          const uint8_t priority = static_cast<uint8_t>(pick(5));
          e = CallCdecl(variant == 0 ? sub_00027E60 : sub_00027EC0,
                        {0x100u + step, list, priority});
          m.place[e] = {list, priority};
          (variant == 0 ? Model::AfterLower : Model::BeforeHigher)(m.lists[list], e, priority,
                                                                   key_list);
        } else {
          const uint32_t ref = any_entry();
          e = CallCdecl(variant == 2 ? sub_00027F20 : sub_00027F90, {0x100u + step, ref});
          m.place[e] = m.place.at(ref);
          Model::NextTo(m.lists[m.place.at(ref).first], e, ref, variant == 2);
        }
        // Makes an empty node list, which later at() calls rely on.
        m.nodes[e];
      } else if (op <= 3) {  // register
        const uint32_t e = any_entry();
        const uint8_t w = static_cast<uint8_t>(pick(kWalks));
        model_register(e, w, Register(e, handler, w));
      } else if (op <= 5) {  // relink
        const uint32_t e = any_entry();
        uint32_t mode = pick(4), ref = 0;
        if (mode >= 2) {
          ref = any_entry();
          // An entry cannot be its own reference, so the step falls back to linking by priority.
          if (ref == e) mode = 0;
        }
        uint32_t list = pick(kLists);
        const uint8_t priority = static_cast<uint8_t>(pick(5));
        if (mode >= 2) list = m.place.at(ref).first;
        CallCdecl(sub_000280A0, {mode, e, list, priority, ref});
        model_relink(e, mode, list, priority, ref);
      } else if (op == 6) {  // destroy an entry
        const uint32_t e = any_entry();
        CallCdecl(sub_00028000, {e});
        model_destroy_entry(e);
      } else if (op == 7) {  // destroy a node
        const uint32_t e = any_entry();
        auto& nodes = m.nodes.at(e);
        if (!nodes.empty()) {
          const uint32_t n = nodes[pick(static_cast<uint32_t>(nodes.size()))];
          CallCdecl(sub_000283F0, {n});
          model_destroy_node(e, n);
        }
      } else if (op == 8) {  // order list: link, move or unlink
        const uint32_t e = any_entry();
        const uint32_t layer = pick(kLayers);
        const uint8_t priority = static_cast<uint8_t>(pick(4));
        const bool linked = m.order.count(e) != 0;
        const bool after = pick(2) == 0;
        if (linked && pick(3) == 0) {
          CallCdecl(sub_00027870, {e});
          Model::Erase(m.layers[m.order.at(e).first], e);
          m.order.erase(e);
        } else {
          if (linked) {
            CallCdecl(after ? sub_000278D0 : sub_00027900, {e, layer, priority});
            Model::Erase(m.layers[m.order.at(e).first], e);
          } else {
            CallCdecl(after ? sub_00027710 : sub_00027730, {e, 0, layer, priority});
          }
          // Set only after the erase above, which needs the old layer.
          m.order[e] = {layer, priority};
          (after ? Model::AfterLower : Model::BeforeHigher)(m.layers[layer], e, priority,
                                                            key_layer);
        }
      } else {  // a walk: a quiet one visits exactly the model's walk order
        // Computed before the call, since handlers may change the model during the walk.
        std::vector<uint32_t> expected;
        for (uint32_t w = 0; w < kWalks; ++w) {
          const auto order = m.WalkOrder(w);
          expected.insert(expected.end(), order.begin(), order.end());
        }
        visited.clear();
        ran.clear();
        mutate = pick(2) == 0;
        CallCdecl(sub_000274B0);
        // The last handler of the walk has no successor to apply its change.
        if (pending) std::exchange(pending, nullptr)();
        // A failed assertion in the handler only leaves the handler, so it is picked up here.
        if (HasFatalFailure()) return;
        if (!mutate) {
          ASSERT_EQ(visited, expected) << "walk at step " << step;
        }
        mutate = false;
        if (m.place.empty()) continue;
      }
      Check(m, step);
      if (HasFatalFailure()) return;
    }
  }
};

TEST_F(EntryModel, RandomOperationsKeepEveryListAsTheModelHasIt) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Run(seed, 400);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
