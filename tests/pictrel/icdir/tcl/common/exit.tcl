# The test's exit question: the answer comes from DEMO_EXIT_ANSWER.
puts "exit question asked"
return $env(DEMO_EXIT_ANSWER)
