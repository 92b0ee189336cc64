// The sound replacement's shared state: one recursive lock over every voice,
// the voice map and the completion queue. Internal to runtime/hle/dsound and
// its tests.
//
// Lock order: g_lock is taken before the kernel dispatch lock (a completion
// signals a kernel event while holding it). Guest code is never called while
// g_lock is held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

#include "runtime/hle/dsound/voice.h"

namespace dsound {

// The output and delivery threads use this state until the process ends, so
// the containers are never destroyed: an exit's static destructors would
// otherwise pull them from under those threads.
extern std::recursive_mutex g_lock;
// Ascending guest object address: also the mixing order.
extern std::map<uint32_t, Voice>& g_voices;
extern uint32_t g_ds;    // the one device object, 0 until created
extern bool g_started;   // output and the "dsound" thread are up
extern Vec3 g_listener;  // listener position
extern Vec3 g_front;     // listener front vector
extern Vec3 g_top;       // listener top vector
extern std::deque<Done>& g_done;
extern std::condition_variable_any& g_done_cv;  // waits with g_lock
// Steady-clock milliseconds of the game's latest periodic-work call.
extern std::atomic<int64_t> g_pumped;

// The voice of `object`, or null. The caller holds g_lock.
Voice* Find(uint32_t object);

}  // namespace dsound
