// This project's own subset of the RxCpp API (namespace rxcpp): exactly the calls the home screen makes,
// source-compatible with RxCpp for those calls, written here because RxCpp is not packaged for our platform.
//
//   composite_subscription          lifetimes: add(), unsubscribe(), is_subscribed()
//   subjects::subject<T>            push values to current subscribers
//   subjects::behavior<T>           the same, keeping and replaying the latest value; get_value()
//   observable<T>                   filter(), debounce(), observe_on(), subscribe()
//   schedulers::run_loop            timed work pumped by dispatch(); empty(), size() (our extension)
//   observe_on_run_loop()           the observe_on_one_worker coordination for a run loop
//
// Our own extension, not in RxCpp: <rxcpp/clock_hook.hpp>, the source of "now" for every due time.
#pragma once

#include "rxcpp/composite_subscription.hpp"
#include "rxcpp/observable.hpp"
#include "rxcpp/run_loop.hpp"
#include "rxcpp/subjects.hpp"
#include "rxcpp/subscriber.hpp"
