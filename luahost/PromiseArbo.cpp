/*
 * Both constructors only forward to ObjectPromise, so a PromiseArbo carries no state of its own.
 */
#include "luahost/PromiseArbo.h"

PromiseArbo::PromiseArbo(const Resolver& body) : ObjectPromise(body) {}

PromiseArbo::PromiseArbo(const ObjectPromise& promise) : ObjectPromise(promise) {}
