graph [
  name "tram"
  node [
    id 0
    label "Citadel"
  ]
  node [
    id 1
    label "Granary"
  ]
  node [
    id 2
    label "Market"
  ]
  node [
    id 3
    label "Town_Hall"
  ]
  node [
    id 4
    label "North_Gate"
  ]
  node [
    id 5
    label "Windmill"
  ]
  node [
    id 6
    label "Theatre"
  ]
  node [
    id 7
    label "Arsenal"
  ]
  node [
    id 8
    label "Old_Mill"
  ]
  node [
    id 9
    label "Vineyard"
  ]
  node [
    id 10
    label "Observatory"
  ]
  node [
    id 11
    label "Station"
  ]
  node [
    id 12
    label "Cathedral"
  ]
  node [
    id 13
    label "Riverside"
  ]
  node [
    id 14
    label "Tannery"
  ]
  node [
    id 15
    label "Lighthouse"
  ]
  node [
    id 16
    label "Quarry"
  ]
  node [
    id 17
    label "Ferry"
  ]
  node [
    id 18
    label "Ropewalk"
  ]
  node [
    id 19
    label "Brewery"
  ]
  node [
    id 20
    label "Library"
  ]
  node [
    id 21
    label "Museum"
  ]
  node [
    id 22
    label "Foundry"
  ]
  node [
    id 23
    label "Chapel"
  ]
  node [
    id 24
    label "Glassworks"
  ]
  node [
    id 25
    label "Fish_Market"
  ]
  node [
    id 26
    label "Kiln"
  ]
  node [
    id 27
    label "Orchard"
  ]
  node [
    id 28
    label "Harbour"
  ]
  node [
    id 29
    label "Bell_Tower"
  ]
  edge [
    source 0
    target 1
  ]
  edge [
    source 0
    target 11
  ]
  edge [
    source 0
    target 23
  ]
  edge [
    source 1
    target 7
  ]
  edge [
    source 1
    target 16
  ]
  edge [
    source 1
    target 17
  ]
  edge [
    source 2
    target 3
  ]
  edge [
    source 2
    target 8
  ]
  edge [
    source 2
    target 12
  ]
  edge [
    source 2
    target 20
  ]
  edge [
    source 3
    target 6
  ]
  edge [
    source 3
    target 21
  ]
  edge [
    source 3
    target 24
  ]
  edge [
    source 3
    target 20
  ]
  edge [
    source 3
    target 8
  ]
  edge [
    source 4
    target 5
  ]
  edge [
    source 4
    target 27
  ]
  edge [
    source 4
    target 29
  ]
  edge [
    source 5
    target 9
  ]
  edge [
    source 5
    target 10
  ]
  edge [
    source 6
    target 20
  ]
  edge [
    source 6
    target 25
  ]
  edge [
    source 6
    target 16
  ]
  edge [
    source 6
    target 7
  ]
  edge [
    source 6
    target 21
  ]
  edge [
    source 8
    target 24
  ]
  edge [
    source 8
    target 28
  ]
  edge [
    source 9
    target 23
  ]
  edge [
    source 10
    target 11
  ]
  edge [
    source 10
    target 23
  ]
  edge [
    source 10
    target 27
  ]
  edge [
    source 11
    target 21
  ]
  edge [
    source 12
    target 13
  ]
  edge [
    source 12
    target 20
  ]
  edge [
    source 13
    target 14
  ]
  edge [
    source 13
    target 22
  ]
  edge [
    source 14
    target 15
  ]
  edge [
    source 14
    target 25
  ]
  edge [
    source 15
    target 22
  ]
  edge [
    source 15
    target 18
  ]
  edge [
    source 16
    target 17
  ]
  edge [
    source 16
    target 19
  ]
  edge [
    source 16
    target 25
  ]
  edge [
    source 17
    target 26
  ]
  edge [
    source 18
    target 19
  ]
  edge [
    source 18
    target 25
  ]
  edge [
    source 19
    target 26
  ]
  edge [
    source 21
    target 27
  ]
  edge [
    source 24
    target 28
  ]
  edge [
    source 24
    target 29
  ]
  edge [
    source 24
    target 27
  ]
]
