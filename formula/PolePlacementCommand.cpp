// formula/PolePlacementCommand.cpp — (being written)
namespace qor {}
