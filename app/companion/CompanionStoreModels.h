#pragma once
// The companion character's two stores, as the store registry builds them: "ZireModel" (suits, objects,
// events and catalogue rows) and "MWZiruDaziModel" (the older animations' actions and their stamps). The
// root registers them with GWStore at launch (GWStore::subsystemModels, installFoundationHooks), so that
// both stores open with their tables from the first launch on.
//
// Thread contract: called while a model is built (under the store registry's lock), any thread.
#include "platform/store/Model.h"

void declareZireModel(store::Model& model);
void declareZiruDaziModel(store::Model& model);
