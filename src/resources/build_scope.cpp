/*
 * Keeps a stack of build paths per thread, which BuildScope pushes on construction and pops on
 * destruction. Scopes must therefore end in reverse order, on the thread that opened them.
 */
#include "resources/build_scope.h"

#include <algorithm>
#include <boost/algorithm/string/predicate.hpp>
#include <vector>

namespace pavilion::resources {

namespace {

thread_local std::vector<ResourcePath> buildsInProgress;

bool sameResource(const ResourcePath& a, const ResourcePath& b) {
  if (a.archive() != b.archive()) return false;
  if (a.archive()) return boost::algorithm::iequals(a.fullName(), b.fullName());
  return a.fullPath() == b.fullPath();
}

}  // namespace

BuildScope::BuildScope(const ResourcePath& path) { buildsInProgress.push_back(path); }

BuildScope::~BuildScope() { buildsInProgress.pop_back(); }

// The reference may point into the stack's vector, so copy the path before another scope opens or
// the current one ends.
const ResourcePath& currentBuildPath() {
  static const ResourcePath none;
  return buildsInProgress.empty() ? none : buildsInProgress.back();
}

bool isBeingBuilt(const ResourcePath& path) {
  return std::any_of(buildsInProgress.begin(), buildsInProgress.end(),
                     [&path](const ResourcePath& building) { return sameResource(building, path); });
}

}  // namespace pavilion::resources
