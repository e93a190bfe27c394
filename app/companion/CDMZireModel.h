#pragma once
// The companion character's store "ZireModel": suits, objects, events and catalogue rows. The foundation
// declares the four entities so that the store opens with its tables from the first launch on; this adds
// their attributes and classes.
//
// Thread contract: called while a model is built (under the store registry's lock), any thread.
#include "platform/store/Model.h"

void declareZireEntities(store::Model& model);
