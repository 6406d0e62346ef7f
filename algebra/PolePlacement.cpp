// algebra/PolePlacement.cpp — (being written)
namespace qor {}
