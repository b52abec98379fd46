#pragma once

#include <qcoro/qcorotask.h>

class MyApp;

// The entry point's steps after the toolkit exists: the two outside set-ups
// (failures only logged), then the application root, shown.
QCoro::Task<MyApp*> startApplication();
