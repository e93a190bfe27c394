#pragma once
// Class-level store operations for the app's entity classes (create, find, delete, save), always in the
// calling thread's context of the entity's own store (GWStore), so callers never handle contexts.
//
//   class CDFolder : public ActiveRecord<CDFolder> {
//   public:
//       static constexpr const char* kEntityName = "CDFolder";
//       ...
//   };
//   auto folder = CDFolder::createNewObject();
//   auto all = CDFolder::findAllSortByKey("createDate", false);
//   folder->save();
//
// The platform's class method "save" and instance method "save" cannot share a name in C++: the class
// operation is saveCurrentContext(), the instance operation save().
//
// Thread contract: class operations use the calling thread's context; an object is used on the thread of
// its context and reaches other threads as its objectID().
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/GWStore.h"
#include "platform/store/ManagedObject.h"

// Instance operations of every entity object.
class ActiveRecordObject : public store::ManagedObject {
public:
    // On the main thread: deleted in its own context. Elsewhere: deleted by id in the calling thread's
    // context of its store.
    void deleteSelf();
    bool deleteInContext(const std::shared_ptr<store::Context>& context);
    // Saves the object's own context (GWStore::saveContext rules).
    core::Status save();
    // The same row in the calling thread's context of its store, or null when it no longer exists.
    std::shared_ptr<store::ManagedObject> objectInCurrentThreadContext();
};

template <typename T> class ActiveRecord : public ActiveRecordObject {
public:
    using Objects = std::vector<std::shared_ptr<T>>;

    static std::string entityName() { return T::kEntityName; }
    static std::shared_ptr<GWStore> currentStore() { return GWStore::storeForObject(entityName()); }
    static std::shared_ptr<store::Context> contextForCurrentThread() {
        return currentStore()->managedObjectContext();
    }
    static store::FetchRequest fetchRequestInContext(const std::shared_ptr<store::Context>&) {
        return store::FetchRequest(entityName());
    }
    static store::FetchRequest defaultFetchRequest() {
        return fetchRequestInContext(contextForCurrentThread());
    }

    static core::Result<Objects> executeFetchRequest(const store::FetchRequest& request) {
        auto found = contextForCurrentThread()->execute(request);
        if (!found) return found.error();
        return cast(found.value());
    }
    static core::Result<Objects> findAllOnLimit(unsigned limit) {
        auto request = defaultFetchRequest();
        request.fetchLimit = limit;
        return executeFetchRequest(request);
    }
    static core::Result<Objects> findAllWithError() { return findAllSortByKey({}, true); }
    // Every object of the entity, sorted by one key when it is not empty.
    static core::Result<Objects> findAllSortByKey(const std::string& key, bool ascending) {
        auto request = defaultFetchRequest();
        if (!key.empty()) request.sortDescriptors.push_back({key, ascending});
        auto found = currentStore()->executeFetchRequest(request);
        if (!found) return found.error();
        return cast(found.value());
    }

    static std::shared_ptr<T> createNewObject() {
        return std::dynamic_pointer_cast<T>(currentStore()->insertNewObjectForEntityForName(entityName()));
    }
    static void deleteAllObjects() {
        auto all = findAllWithError();
        if (!all) return;
        for (const auto& object : all.value())
            object->deleteSelf();
    }
    static void deleteObjectByID(const store::ObjectID& objectID) {
        currentStore()->deleteObjectByID(objectID);
    }
    static bool deleteAllMatchingPredicate(const store::Predicate& predicate) {
        auto context = contextForCurrentThread();
        auto request = fetchRequestInContext(context);
        request.predicate = predicate;
        auto found = context->execute(request);
        if (found)
            for (const auto& object : found.value())
                context->deleteObject(object);
        return true;
    }
    static core::Status saveCurrentContext() { return GWStore::saveContext(contextForCurrentThread()); }

private:
    static Objects cast(const std::vector<std::shared_ptr<store::ManagedObject>>& objects) {
        Objects out;
        out.reserve(objects.size());
        for (const auto& o : objects)
            if (auto t = std::dynamic_pointer_cast<T>(o)) out.push_back(std::move(t));
        return out;
    }
};
