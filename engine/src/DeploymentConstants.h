#pragma once
// Host names that belong to a deployment of the service rather than to the protocol.
// They are fixed when the engine is built; pass -DQELU_STREAM_HOST=... (and the others)
// to CMake to build an engine for another deployment.

#ifndef QELU_STREAM_HOST
#define QELU_STREAM_HOST "qelu.local"
#endif
#ifndef QELU_FAVORITES_HOST
#define QELU_FAVORITES_HOST "favor.qelu.local"
#endif
#ifndef QELU_ROSTER_REGION
#define QELU_ROSTER_REGION "qelu.local"
#endif

namespace qelu::deployment {
// Web host named in the stream header; does not follow the server domain.
inline constexpr const char* kStreamHost = QELU_STREAM_HOST;
// Where favorites requests are addressed.
inline constexpr const char* kFavoritesHost = QELU_FAVORITES_HOST;
// The service domain reported as "region" of every roster result item.
inline constexpr const char* kRosterRegion = QELU_ROSTER_REGION;
} // namespace qelu::deployment
