#pragma once

#include <functional>

namespace zorvek {

// Called with the fraction of a photo's bytes that the bucket has accepted, 0.0 to 1.0.
using UploadProgress = std::function<void(double fraction)>;

} // namespace zorvek
