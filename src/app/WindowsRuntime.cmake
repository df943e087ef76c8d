# The Windows runtime follows; the cross-built tree holds the logic's tests and the builder.
