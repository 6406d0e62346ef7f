// algebra/svd.cpp — (being written)
namespace qor {}
