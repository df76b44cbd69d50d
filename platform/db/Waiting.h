#pragma once
// What the user-interface thread does while an engine waits for another session (a row or a file
// another user holds) or for a slow answer: the windows keep painting, and nothing the user does
// reaches them until the wait is over, so no action starts in the middle of another.
#include <QElapsedTimer>

namespace platform::db {

// Runs the events that repaint the windows, at most every few tens of milliseconds; input and
// close requests wait. Does nothing off the application's thread, without an application, or
// inside itself.
void keepPainting();
// A wait shorter than this runs no event at all: a statement answered at once must not let queued
// events in between the steps of an action.
constexpr int kPaintAfterMs = 100;
// Whether the events run now are keepPainting's, in the middle of a statement: nothing may use a
// connection then (a grid that asks for more rows while it paints gets them later).
bool engineWaiting();

// How long a wait lasts before the engine gives up and says the database is busy: the same on
// every engine. A connection's BusyTimeout parameter (milliseconds) changes it.
constexpr int kDefaultBusyTimeoutMs = 5000;
// How long one statement may run before it is cancelled; StatementTimeout (milliseconds, 0 for
// no limit) changes it.
constexpr int kDefaultStatementTimeoutMs = 5 * 60 * 1000;

} // namespace platform::db
