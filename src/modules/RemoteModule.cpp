// corvane-remote.so: the client for remote secondary directories (ftpClass,
// on libcurl), opened by makeRemoteClient at its first call. Its one
// exported function makes a client.

#include "secondary/FtpClass.h"
#include "secondary/RemoteClient.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) corvane::RemoteClient* corvane_make_remote_client(
    const corvane::FtpTimeouts& timeouts, const corvane::KeepWaiting& keepWaiting)
{
    return new corvane::ftpClass(timeouts, keepWaiting);
}

// The function's type is the one makeRemoteClient calls it through.
static_assert(std::is_same_v<decltype(&corvane_make_remote_client), corvane::MakeRemoteClient>);
