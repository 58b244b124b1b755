#pragma once
// How a client waits for the host's answer to one of its records: the answer with the record's
// id, skipping answers that came too late, until a deadline; and the one-record exchanges (list,
// open) on a connection of their own, which give a host that left the last record unanswered only
// a short wait (SilentHost.h) and give up on a stopped one. Part of the channel's client side; not
// for other callers. Not for the subscription: the host tells notices on it before its answer,
// which a wait that skips other records would lose, and a subscription given up at a deadline
// would leave the host telling a connection nobody reads (DeviceNotifications keeps its own).

#include "platform/sys/ChannelSocket.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::sys {

using Deadline = std::chrono::steady_clock::time_point;

inline Deadline DeadlineIn(std::chrono::milliseconds timeout) { return std::chrono::steady_clock::now() + timeout; }

enum class Reply { Answered, Lost, TimedOut };

// Waits for the answer with the given id until the deadline; other records on the connection
// (answers that came too late) are skipped. The answer lands in buffer, its length in *length.
// With waitInReceive the first record is waited for in the receive itself, whose time-out the
// caller has set to end no later than the deadline: one system call where a wait and a read would
// be two. Whatever comes after a skipped record is waited for up to the deadline itself.
Reply ReceiveAnswer(const ChannelSocket& socket, std::uint32_t id, std::uint8_t* buffer, std::size_t capacity,
                    long* length, int* receivedFd, Deadline deadline, bool waitInReceive);

// Opens a connection, sends one request record and returns its answer's status (and body),
// waiting for it at most `wait` (less when the host left the last record unanswered).
std::uint32_t Exchange(ChannelSocket& socket, std::uint32_t id, const void* record, std::size_t length,
                       std::vector<std::uint8_t>& answer, std::chrono::milliseconds wait);

} // namespace plat::sys
