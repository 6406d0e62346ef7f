// algebra/Transformations.cpp — (being written)
namespace qor {}
