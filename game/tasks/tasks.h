// The task manager's routines, as the rest of the game calls them. A task is
// known by its data address; handlers are called as handler(data, message).
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0007BDF0);  // ring build: eax first sentinel, ecx sentinel count
GUEST_DECLARE(0007BE30);  // TaskInit(): the counter cleared, the sentinels linked
GUEST_DECLARE(0007BCE0);  // TaskCreateFirst(priority, handler, data size) -> data or 0
GUEST_DECLARE(0007BD30);  // TaskCreate(priority, handler, data size) -> data or 0
GUEST_DECLARE(0007BD90);  // TaskPool(count, data size) -> a FreeListPool for tasks
GUEST_DECLARE(0007BDA0);  // TaskCreateFromPool(priority, handler, pool) -> data or 0
GUEST_DECLARE(0007C010);  // TaskDelete(data)
GUEST_DECLARE(0007BE50);  // TaskRunAll(): every task once with message 0
GUEST_DECLARE(0007BE80);  // TaskRun(first priority, end priority): message 0
GUEST_DECLARE(0007BED0);  // TaskRunOnce(data) -> the handler's eax, or 0
GUEST_DECLARE(0007BEF0);  // TaskMessageTaken() -> the consumed counter after adding 1
GUEST_DECLARE(0007BF00);  // broadcast core (start node, message, limit) -> last eax or -1
GUEST_DECLARE(0007BF50);  // TaskBroadcast(message)
GUEST_DECLARE(0007BF70);  // TaskBroadcastLimited(message, limit)
GUEST_DECLARE(0007BF90);  // TaskSend(data, message)
GUEST_DECLARE(0007BFB0);  // segment walk: ecx sentinel, ebx message, edi limit
GUEST_DECLARE(0007BFF0);  // TaskSendToPriority(priority, message, limit)
GUEST_DECLARE(0007C050);  // TaskFind(handler) -> the first task's data, or 0
GUEST_DECLARE(0007C080);  // TaskCount() -> tasks in the ring
GUEST_DECLARE(0007C0B0);  // TaskRingWalk() -> sentinel 0
