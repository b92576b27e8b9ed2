#pragma once

#include "router.h"

namespace zorvek::standin {

// The service's sign-in relay: the providers' registered redirect address. It takes the
// loopback port from the part of "state" before the first ":" and sends the browser on to
// http://127.0.0.1:{port}/ with every field of the provider's answer in the query: Google's
// arrive as the query of a GET, Apple's as the form fields of a POST.
void addSignInRelayRoutes(Router& router);

} // namespace zorvek::standin
