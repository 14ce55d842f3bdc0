#pragma once
// The workers, storages, accounts, taxes, tags and tag correspondences references in Dorva's
// window registry.

class TWindowRegistry;

void RegisterReferenceWindowsB(TWindowRegistry& registry);
