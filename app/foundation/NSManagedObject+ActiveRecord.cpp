/*
 * Deletes, saves and looks up entity objects, using the object's own context or the calling
 * thread's context of its store.
 */
#include "app/foundation/NSManagedObject+ActiveRecord.h"

#include "platform/core/Thread.h"

void ActiveRecordObject::deleteSelf() {
    if (core::isMainThread()) {
        deleteInContext(managedObjectContext());
        return;
    }
    // Off the main thread only the id is handed over, not the object itself.
    GWStore::storeForObject(entity().name)->deleteObjectByID(objectID());
}

bool ActiveRecordObject::deleteInContext(const std::shared_ptr<store::Context>& context) {
    // A null context deletes nothing, yet the answer is still true.
    if (context) context->deleteObject(std::static_pointer_cast<store::ManagedObject>(shared_from_this()));
    return true;
}

core::Status ActiveRecordObject::save() {
    return GWStore::saveContext(managedObjectContext());
}

std::shared_ptr<store::ManagedObject> ActiveRecordObject::objectInCurrentThreadContext() {
    auto context = GWStore::storeForObject(entity().name)->managedObjectContext();
    auto found = context->existingObjectWithID(objectID());
    // A failed lookup also ends as null, its error dropped.
    return found ? found.value() : nullptr;
}
